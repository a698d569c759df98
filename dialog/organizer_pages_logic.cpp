/*
 * Validates the tag, organizer-edit and organizer-delete pages, decides from the user's role what
 * those pages may offer, reads the server's answer to an organizer action and keeps a share page's
 * list lines. Each Check function returns an empty TNPageCheck on success, or the text, caption
 * and name of the field at fault. Its tests run in a fixed order, so the first failure wins. The
 * refusal functions return an empty string when the action is allowed. ReadOrganizerAnswer sets
 * Done only after handshake, success and a non-zero organizer id all came back.
 */
#include "dialog/organizer_pages_logic.h"

#include "foundation/string.h"
#include "model/tags.h"
#include "online/answer_reader.h"

namespace {

constexpr const char* kConnectionText = "Pro tuto akci musíte být připojeni k internetu!";

bool Blank(char ch)
{
    // Only space, tab, CR and LF count as blank; any other character is kept by TrimBlanks.
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

TNPageCheck Refusal(std::string text, const char* caption, const char* field)
{
    TNPageCheck check;
    check.Text = std::move(text);
    check.Caption = caption;
    check.Field = field;
    return check;
}

} // namespace

// Trims from both ends without crossing: "  a b\n" gives "a b", and an all-blank text gives "".
std::string TrimBlanks(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && Blank(text[begin]))
        ++begin;
    while (end > begin && Blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The reserved title "Bez štítku" counts as taken before the tag list is searched.
bool TagTitleTaken(const TNPIMTags& tags, const std::string& title)
{
    TNString wanted(title.c_str());
    if (wanted.Equals("Bez štítku", false, false))
        return true;
    return tags.GetTagByTitle(wanted) != nullptr;
}

// The title is trimmed in place, so the caller keeps the trimmed text. Length and duplicate tests
// then see "Work" for "  Work ". A missing organizer is reported before anything about the title.
TNPageCheck CheckEditTag(uint32_t organizerId, std::string& title, const TNPIMTags& tags)
{
    if (organizerId == 0)
        return Refusal("Položka 'Kalendář/Stránka' není nastavena. Vyberte jednu z možností.", "Vyberte organizér",
                       "select4Organizer");
    title = TrimBlanks(title);
    if (title.empty())
        return Refusal("Položka 'Název' není vyplněna!", "Vyplňte položku", "edit4Title");
    if (title.size() > kTagTitleMax)
        return Refusal("Položka 'Název' je příliš dlouhá.\nMaximální délka je 128 znaků.", "Zkraťte položku",
                       "edit4Title");
    if (TagTitleTaken(tags, title))
        return Refusal("Štítek s tímto názvem již existuje!", "Štítek již existuje", "edit4Title");
    return {};
}

// Unlike the tag title, the organizer title is not trimmed here. A negative type means none was
// chosen.
TNPageCheck CheckEditOrganizer(const std::string& title, const std::string& note, int32_t type)
{
    if (title.empty())
        return Refusal("Položka 'Název' není vyplněna!", "Vyplňte položku", "edit13Title");
    if (title.size() > kOrganizerTitleMax)
        return Refusal("Položka 'Název' je příliš dlouhá.\nMaximální délka je 128 znaků.", "Zkraťte položku",
                       "edit13Title");
    if (note.size() > kOrganizerNoteMax)
        return Refusal("Položka 'Popis' je příliš dlouhá.\nMaximální délka je 256 znaků.", "Zkraťte položku",
                       "memo13Note");
    if (type < 0)
        return Refusal("Položka 'Typ' není nastavena. Vyberte jednu z možností.", "Nastavte Typ", "select13Type");
    return {};
}

// Only the length is tested, between kPasswordMin and kPasswordMax, so an empty password gets the
// "not filled or short" message.
TNPageCheck CheckDeletePassword(const std::string& password)
{
    const size_t length = password.size();
    if (length < kPasswordMin)
        return Refusal("Položka 'Vaše heslo' není vyplněna nebo je krátká!", "Vyplňte položku", "edit14Password");
    if (length > kPasswordMax)
        return Refusal("Položka 'Vaše heslo' je příliš dlouhá.\nMaximální délka je 128 znaků.", "Zkraťte položku",
                       "edit14Password");
    return {};
}

std::string EditOrganizerRefusal(const TNOrganizerFacts& organizer)
{
    if (!organizer.Found)
        return "Organizér nebyl nalezen.";
    if (organizer.Deleted)
        return "Organizér již byl vymazán.";
    // Editing needs role 60 or more; deleting below needs 100.
    if (organizer.Role < 60)
        return "Nemáte oprávnění k administraci vlastností organizéru.";
    return "";
}

// Allows deletion only when the own main organizer id is known, the organizer exists and is not
// deleted, the role is at least 100, and it is not the user's own main organizer.
std::string DeleteOrganizerRefusal(uint32_t ownOrganizerId, const TNOrganizerFacts& organizer)
{
    if (ownOrganizerId == 0)
        return "Není známo ID Vašeho hlavního organizéru, nelze pokračovat.\nZkuste to znovu za chvíli.";
    if (!organizer.Found)
        return "Organizér nebyl nalezen.";
    if (organizer.Deleted)
        return "Organizér již byl vymazán.";
    if (organizer.Role < 100)
        return "Nemáte oprávnění k vymazání organizéru.";
    if (organizer.ID == ownOrganizerId)
        return "Není možné vymazat primární kalendář.";
    return "";
}

bool OrganizerTypeEditable(uint32_t ownOrganizerId, uint32_t organizerId)
{
    return ownOrganizerId != 0 && ownOrganizerId != organizerId;
}

// True in exactly the cases where DeleteOrganizerRefusal returns "", so the link appears only when
// deletion would be allowed.
bool OrganizerDeleteLinkShown(uint32_t ownOrganizerId, const TNOrganizerFacts& organizer)
{
    return organizer.Found && !organizer.Deleted && OrganizerTypeEditable(ownOrganizerId, organizer.ID) &&
           organizer.Role >= 100;
}

TNOrganizerAnswer ReadOrganizerAnswer(bool posted, const TNString& answerText)
{
    TNOrganizerAnswer result;
    if (!posted) {
        result.Error = kConnectionText;
        return result;
    }
    // Works on a copy, since ReadAnswerText takes a pointer to a modifiable string and answerText
    // is const.
    TNString answer(answerText);
    TNString value;
    // inst-id and Response are read before the handshake test, so they are filled even when the
    // answer reports failure.
    if (ReadAnswerText(&answer, "inst-id", &value))
        result.InstId = AnswerUInt(value);
    if (ReadAnswerText(&answer, "Response", &value) && value.Length > 0) {
        value.DecodeHtmlEntities();
        result.Response = std::string(value.View());
    }
    if (!ReadAnswerText(&answer, "handshake", &value) || AnswerInt(value) != 1) {
        result.Error = "Něco se nepovedlo (hodnota handshake = false).\nZkuste akci zopakovat.";
        return result;
    }
    if (!ReadAnswerText(&answer, "success", &value) || AnswerInt(value) != 1) {
        result.Error = "Něco se nepovedlo (hodnota success = false).\nZkuste akci zopakovat.";
        return result;
    }
    if (ReadAnswerText(&answer, "organizer-id", &value))
        result.OrganizerId = AnswerUInt(value);
    if (ReadAnswerText(&answer, "organizer-name", &value))
        result.OrganizerName = std::string(value.View());
    // A successful answer without an organizer id is reported with the connection text, not as
    // done.
    if (result.OrganizerId == 0) {
        result.Error = kConnectionText;
        return result;
    }
    result.Done = true;
    return result;
}

void TNShareLines::Build(const std::vector<uint32_t>& ids, const std::function<bool(uint32_t, std::string&)>& text)
{
    entries_.clear();
    texts_.clear();
    std::string line;
    for (size_t i = 0; i < ids.size(); ++i) {
        line.clear();
        if (!text(ids[i], line))
            continue;
        entries_.push_back(static_cast<int32_t>(i));
        texts_.push_back(line);
    }
}

int32_t TNShareLines::Entry(int32_t line) const
{
    // Any line outside 0..Count()-1, negative ones included, gives -1.
    return line >= 0 && line < Count() ? entries_[static_cast<size_t>(line)] : -1;
}
