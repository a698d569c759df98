/*
 * Checks the new-account wizard's field text at each step and returns the explanation to show and
 * whether it passes. CheckNewAccountStep picks the check by step number. Each check tests length
 * bounds before characters, so a too-short entry gets the length message even if it also has bad
 * characters. Passing name and e-mail checks return a "checking whether it is free" message and
 * leave that availability test to the caller.
 */
#include "dialog/new_account_check.h"

#include "foundation/common.h"

namespace {

// All limits compare std::string::size, which counts bytes, so a UTF-8 character of several bytes
// counts more than once.
constexpr size_t kMinName = 3;
constexpr size_t kMaxText = 128;
constexpr size_t kMinPassword = 6;
// The longest password the login page takes.
constexpr size_t kMaxPassword = 35;
constexpr size_t kMinEmail = 5;

TNNewAccountCheck Refused(const char* message)
{
    return {message, false};
}

// Tests run in order: length 3..128, the login character set, then digits only. "ab" fails on
// length; a name made only of permitted digits passes the first three tests but is refused by the
// last.
TNNewAccountCheck CheckName(const std::string& text)
{
    if (text.size() < kMinName)
        return Refused("Minimální délka uživatelského jména jsou 3 znaky");
    if (text.size() > kMaxText)
        return Refused("Maximální délka uživatelského jména je 128 znaků");
    if (!TNCommon::CheckLogin(text.c_str()))
        return Refused("Uživatelské jméno obsahuje nepovolené znaky\nPoužívejte pouze písmena bez diakritiky,\nčísla, "
                       "pomlčky, tečky nebo podtržítka");
    if (TNCommon::IsDigitsOnly(text.c_str()))
        return Refused("Uživatelské jméno nesmí být jen číslo\nPřidejte alespoň jedno písmeno");
    return {"To vypadá dobře\nChvilku vydržte - ověřuji, zda je volné...", true};
}

// An address shorter than 5 or longer than 128 bytes shows the default e-mail explanation rather
// than an error. Otherwise c.CheckEmail must return 1, and any other result shows the
// c.EmailMessage that call leaves.
TNNewAccountCheck CheckEmail(const std::string& text)
{
    if (text.size() < kMinEmail || text.size() > kMaxText)
        return Refused(kNewAccountDefaultEmailText);
    if (c.CheckEmail(text.c_str(), false) != 1)
        return {std::string(c.EmailMessage.View()), false};
    return {"E-mail zadán správně\nChvilku vydržte - ověřuji, zda již není registrován...", true};
}

// Only the minimum length is tested before the exact comparison. A repeat that matches the step-1
// password passes, and that password was already held to 6..35 bytes.
TNNewAccountCheck CheckRepeat(const std::string& text, const std::string& password)
{
    if (text.size() < kMinPassword)
        return Refused("Minimální délka hesla je 6 znaků");
    if (text == password)
        return {"Hesla se shodují, máme hotovo!\nKlikněte na tlačítko Dokončit", true};
    return Refused("Hesla nejsou stejná...\nPokud se nedaří zadat stejné heslo, klikněte třikrát na tlačítko Zpět a "
                   "zadejte heslo znovu");
}

} // namespace

const char* const kNewAccountDefaultText =
    "Zvolte si uživatelské jméno.\nPoužívejte písmena bez diakritiky, čísla,\npomlčky, tečky nebo podtržítka";
const char* const kNewAccountDefaultPassText =
    "Ochraňte Váš uživatelský účet heslem.\nMůžete kombinovat malá a VELKÁ písmena, čísla,\ntečky, pomlčky a znaky ! ? "
    "& + a podtržítko.\nMinimální délka hesla je 6 znaků";
const char* const kNewAccountDefaultEmailText =
    "V případě, že zapomenete heslo do Dalmora,\npomůžeme Vám s jeho obnovou\npomocí této e-mailové adresy";
const char* const kNewAccountRepeatText =
    "Abychom se ujistili, že si pamatujete heslo, a že jste jej zadali v předchozím dialogu správně, zadejte nyní "
    "znovu heslo. Je to poslední krok...";

// Length 6..35 bytes first, then TNCommon::CheckPassword for the characters.
TNNewAccountCheck CheckNewPassword(const std::string& text)
{
    if (text.size() < kMinPassword)
        return Refused("Minimální délka hesla je 6 znaků");
    if (text.size() > kMaxPassword)
        return Refused("Maximální délka hesla je 35 znaků");
    if (!TNCommon::CheckPassword(text.c_str()))
        return Refused(
            "Heslo obsahuje nepovolené znaky\nMůžete kombinovat malá a VELKÁ písmena, čísla, mezery,\ntečky, "
            "pomlčky a znaky ! ? & + a podtržítko");
    return {"Skvělé!\nKlikněte na tlačítko Pokračovat...", true};
}

// Step 3 has no check and falls to the default, as does any other number, returning valid with an
// empty message.
TNNewAccountCheck CheckNewAccountStep(int32_t step, const std::string& text, const std::string& password)
{
    switch (step) {
    case 0:
        return CheckName(text);
    case 1:
        return CheckNewPassword(text);
    case 2:
        return CheckEmail(text);
    case 4:
        return CheckRepeat(text, password);
    default:
        return {"", true};
    }
}
