/*
 * Sends single request-and-answer calls to the service for TNGlobal: new-account name, path and
 * e-mail tests, account creation, the newest version, an alert's display status and deletion, a
 * one-time login link and flagging an item. Each form begins with Body, gets its own fields, and
 * ends with AddTail. PostOneShot posts the form, updates the connection status text and takes any
 * inst-id from the answer. Work meant for the new-account page is posted to the main loop and runs
 * only while that page is still open, through the SessionHooks table. Alert calls note
 * SignInGeneration before posting, and AcceptanceConfirmed drops the answer if the sign-in changed
 * meanwhile.
 */
#include "online/global.h"

#include "foundation/guard.h"
#include "foundation/hooks.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "model/alerts.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "online/answer_reader.h"
#include "online/download.h"
#include "online/session_hooks.h"
#include "online/window_calls.h"
#include "platform/core/clock.h"
#include "platform/core/main_loop.h"

#include <string>
#include <utility>

// Every hook is checked for null before it is called here, so an unset hook just skips its step.
TNSessionHooks SessionHooks;

namespace {

// Label colours passed to SetNewAccountResult: green when a name or e-mail is free, light red when
// it is taken.
constexpr uint32_t kLabelGreen = 65280;
constexpr uint32_t kLabelLightRed = 13158655;
// kDisplayStatusTries is only the upper count; the time bound usually stops the loop first. If
// every try fails at once, tries start at 0, 999 and 1998 ms. Then 1998 + 999 + 3000 = 5997
// exceeds 5000, so the loop stops.
constexpr int32_t kDisplayStatusTries = 10;
constexpr int64_t kDisplayStatusPauseMs = 999;
// A due alert waits for the display check at most this long, whatever the
// network does: each try is bounded, and no try starts that could not end
// within it.
constexpr int64_t kDisplayStatusBoundMs = 5000;
constexpr int32_t kDisplayStatusTryMs = 3000;

// The start of a one-shot body: the request name and its user name.
TNFormBuilder Body(const char* name, const TNString& login)
{
    TNFormBuilder body;
    body.Add("ApiReq", name).Add("Username", login);
    return body;
}

// Appended after each request's own fields: the install id and the NetBIOS name.
void AddTail(TNFormBuilder& body)
{
    body.AddUInt("InstID", g.InstID.load()).Add("NetBIOSName", g.NetBIOSName);
}

// Calls GetXmlValue with its last flag false, unlike Resno, which asks for entity decoding.
bool Text(TNString& answer, const char* key, TNString* out)
{
    return answer.GetXmlValue(key, nullptr, 0, out, false);
}

// "resno" with its entities decoded, as a number; 0 when missing.
int64_t Resno(TNString& answer)
{
    TNString value;
    // A missing "resno" reads as 0, which callers treat like any value other than 1 or 2.
    return answer.GetXmlValue("resno", nullptr, 0, &value, true) ? AnswerInt(value) : 0;
}

// Runs `step` on the main loop's thread with the new-account page, only
// while that page is still open.
template <class Step> void PostToOpenNewAccountPage(const char* name, Step step)
{
    // Whether the page is open is checked when the step runs on the main thread, not when it is
    // posted, so a page closed in between drops the step. Only string literals are passed as name,
    // so the captured pointer stays valid.
    bool posted = plat::PostToMainThread([name, step = std::move(step)] {
        if (SessionHooks.NewAccountDialogOpen == nullptr || !SessionHooks.NewAccountDialogOpen()) {
            LogWrite("[g.NewAccount][CLOSED] ", name, false);
            return;
        }
        Guarded(name, step);
    });
    // When nothing can be posted, the step is lost; only a log line remains.
    if (!posted)
        LogWrite("[g.NewAccount][NO_MAIN_LOOP] ", name, false);
}

// The name-path and e-mail tests: the answer on the open page.
int32_t ShowTestResult(bool posted, TNString& answer, const char* freeText, const char* takenText)
{
    // Returns 0 when there was no answer, -1 when "result" is missing or is neither "NotFound" nor
    // "Exists", 1 when the name is free and 2 when it is taken. For example, "Exists" posts the
    // taken text in light red and returns 2.
    if (!posted)
        return 0;
    TNString result;
    if (!Text(answer, "result", &result))
        return -1;
    bool found = result.Equals("NotFound", true, false);
    if (!found && !result.Equals("Exists", true, false))
        return -1;
    // The text and colour are copied into the lambda, because it runs later on another thread.
    std::string text = found ? freeText : takenText;
    uint32_t colour = found ? kLabelGreen : kLabelLightRed;
    PostToOpenNewAccountPage("[g.NewAccountTest]", [text, colour, found] {
        if (SessionHooks.SetNewAccountResult != nullptr)
            SessionHooks.SetNewAccountResult(text.c_str(), colour, found);
    });
    return found ? 1 : 2;
}

} // namespace

TNString TNGlobal::OneShotLogin() const
{
    // The user list keeps the whole login; the setting keeps 50 characters.
    TNUser active;
    // An active user with a non-empty login wins; otherwise the stored setting is used.
    if (Uzivatele.GetActiveUser(&active) && !active.Login.IsEmpty())
        return active.Login;
    return Setup.GetString("SmsUcet_Username");
}

// The answer is written only on success. *unanswered is true only when posting failed after the
// request had gone out, so the service may have acted on it. A failure caused by this call's own
// MaxTotalMs running out leaves the connection status text untouched.
bool TNGlobal::PostOneShot(const TNFormBuilder& body, TNString* answer, int32_t maxTotalMs, bool* unanswered)
{
    TNDownload download;
    download.MaxTotalMs = maxTotalMs;
    bool posted = PostToApi(body.Text(), download);
    if (unanswered != nullptr)
        *unanswered = !posted && download.RequestSent;
    if (!posted) {
        if (!download.OwnBoundRanOut)
            UpdateConnectionStatusText(-1, 1, 0);
        return false;
    }
    UpdateConnectionStatusText(1, 1, 0);
    answer->Set(download.DocumentBytes());
    TNString value;
    // Any answer may carry an inst-id, and it is taken whatever the request was.
    if (Text(*answer, "inst-id", &value))
        TakeInstID(AnswerUInt(value));
    return true;
}

// Returns 0 with no answer, 1 for "OK" (the e-mail is stored in the new-account texts), 2 for "0",
// and -1 for any other result or an exception.
int32_t TNGlobal::UsernameExists(const TNString& login)
{
    return Guarded("[TNGlobal::UsernameExists]", -1, [&] {
        TNFormBuilder body = Body("username-exists", login);
        AddTail(body);
        TNString answer;
        if (!PostOneShot(body, &answer))
            return 0;
        TNString result;
        if (!Text(answer, "result", &result))
            return -1;
        if (result.Equals("OK", true, false)) {
            TNString email;
            answer.GetXmlValue("UsernameEmail", nullptr, 0, &email, true);
            NewAccount.Update([&](TNNewAccountState::Texts& texts) { texts.UsernameEmail = email; });
            return 1;
        }
        return result.Equals("0", true, false) ? 2 : -1;
    });
}

int32_t TNGlobal::UsernamePathNotExists(const TNString& path)
{
    return Guarded("[TNGlobal::UsernamePathNotExists]", -1, [&] {
        TNFormBuilder body = Body("username-path-not-exists", path);
        AddTail(body);
        TNString answer;
        bool posted = PostOneShot(body, &answer);
        return ShowTestResult(posted, answer,
                              "Skvělé! Toto uživatelské jméno je volné\nMůžete jej použít\nKlikněte na Pokračovat",
                              "Tak bohužel...\nToto uživatelské jméno již někdo používá\nVymyslete si jiné");
    });
}

int32_t TNGlobal::EmailNotExists(const TNString& email)
{
    return Guarded("[TNGlobal::EmailNotExists]", -1, [&] {
        TNFormBuilder body = Body("email-not-exists", email);
        AddTail(body);
        TNString answer;
        bool posted = PostOneShot(body, &answer);
        return ShowTestResult(posted, answer,
                              "Perfektní! K tomuto e-mailu není přiřazen žádný účet\nKlikněte na Pokračovat",
                              "Účet již existuje...\nUživatelský účet s touto e-mailovou adresou již existuje. "
                              "Pokud je to Váš účet, v přihlašovacím okně vyplňte tuto e-mailovou adresu. Nebo "
                              "zde zadejte jinou");
    });
}

// Returns -1 when there was no answer and RequestPending is set, so a later pass sends it again.
int32_t TNGlobal::CreateNewAccount(const TNString& login, const TNString& password, const TNString& path)
{
    return Guarded("[TNGlobal::CreateNewAccount]", -1, [&] {
        TNFormBuilder body = Body("create-new-account", login);
        body.Add("Pass", password).Add("UsernamePath", path);
        AddTail(body);
        TNString answer;
        if (!PostOneShot(body, &answer)) {
            // The next pass tries again.
            NewAccount.RequestPending = 1;
            return -1;
        }
        TNString result;
        Text(answer, "result", &result);
        // When "result" is missing, Text leaves it empty, so refused stays -1 and the page still
        // gets NewAccountCreationFailed(-1). "UsernameExists" gives 2 and "PathExists" gives 3.
        int32_t refused = -1;
        if (result.Equals("UsernameExists", true, false))
            refused = 2;
        else if (result.Equals("PathExists", true, false))
            refused = 3;
        else if (result.Equals("AccountCreated", true, false))
            refused = 0;
        if (refused != 0) {
            // The page leaves its last step and asks for what to change.
            PostToOpenNewAccountPage("[g.CreateNewAccount][REFUSED]", [refused] {
                if (SessionHooks.NewAccountCreationFailed != nullptr)
                    SessionHooks.NewAccountCreationFailed(refused);
            });
            return refused;
        }
        // The login and password are copied into std::string, because the posted lambda outlives
        // the references passed in.
        std::string typedLogin(login.View());
        std::string typedPassword(password.View());
        bool posted = plat::PostToMainThread([typedLogin, typedPassword] {
            Guarded("[g.CreateNewAccount][AccountCreated]", [&] {
                if (SessionHooks.FillLoginFields != nullptr)
                    SessionHooks.FillLoginFields(typedLogin.c_str(), typedPassword.c_str());
                if (SessionHooks.NewAccountDialogOpen != nullptr && SessionHooks.NewAccountDialogOpen() &&
                    SessionHooks.CloseNewAccountDialog != nullptr)
                    SessionHooks.CloseNewAccountDialog();
            });
        });
        if (!posted)
            LogText("[g.CreateNewAccount][NO_MAIN_LOOP]");
        // Auto-login is armed even when the post to the main loop failed.
        TNWindowCalls::ArmAutoLogin(0, 250);
        return 1;
    });
}

bool TNGlobal::GetNewestVersion()
{
    return Guarded("[TNGlobal::GetNewestVersion]", false, [&] {
        TNFormBuilder body;
        body.Add("ApiReq", "get-newest-version");
        AddTail(body);
        TNString answer;
        if (!PostOneShot(body, &answer))
            return false;
        // The answer is read only after a successful post. A failed post returns false and leaves
        // the UI tag unchanged.
        Sync2TestNewestVersion(&answer);
        SetUpdateUiTag(__uiOnlineAndLoginNotTested, 0);
        return true;
    });
}

// Returns false only when the service answers with resno 2. No answer, a changed sign-in or an
// exception (the Guarded default) all return true, so the alert is shown. *answered is set to
// false before Guarded, so it is never left unset.
bool TNGlobal::GetAlertOnDisplayStatus(uint32_t alertId, uint32_t organizerId, const TNString& password,
                                       const TNString& login, bool* answered)
{
    if (answered != nullptr)
        *answered = false;
    return Guarded("[TNGlobal::GetAlertOnDisplayStatus]", true, [&] {
        TNFormBuilder body = Body("get-alert-on-display-status", login);
        body.Add("Pass", password).AddUInt("AlertID", alertId).AddUInt("OrganizerID", organizerId);
        AddTail(body);
        // Captured before the first try, so a log-out during any try or pause is noticed after
        // that try.
        uint32_t generation = SignInGeneration;
        const int64_t deadline = plat::MonotonicMilliseconds() + kDisplayStatusBoundMs;
        for (int32_t attempt = 1; attempt <= kDisplayStatusTries; ++attempt) {
            TNString answer;
            if (PostOneShot(body, &answer, kDisplayStatusTryMs)) {
                if (answered != nullptr)
                    *answered = true;
                return Resno(answer) != 2;
            }
            // A log-out ended the sign-in: no more tries; the caller drops
            // the result.
            if (SignInGeneration != generation)
                return true;
            LogTextInt("[g.GetAlertOnDisplayStatus][ERROR] attempt = ", attempt);
            // The check runs before the pause: a try is started only if the pause plus a full try
            // still fit before the deadline.
            if (plat::MonotonicMilliseconds() + kDisplayStatusPauseMs + kDisplayStatusTryMs > deadline)
                break;
            plat::SleepMilliseconds(kDisplayStatusPauseMs);
        }
        // A service that cannot say does not keep an alert hidden; a later
        // answer that it was handled elsewhere closes its window.
        return true;
    });
}

// Returns true only when the service echoes the sent id in "alert-deleted" and the local alert is
// cleared under the same sign-in. *mayBeStored is true when the alert was not cleared even though
// the request reached the service, whether it answered or was sent and left unanswered.
bool TNGlobal::DeleteAcceptedAlert(uint32_t alertId, uint32_t organizerId, int32_t maxTotalMs, bool* mayBeStored)
{
    if (mayBeStored != nullptr)
        *mayBeStored = false;
    return Guarded("[TNGlobal::DeleteAcceptedAlert]", false, [&] {
        if (PIM[0] == nullptr)
            return false;
        uint32_t generation = SignInGeneration;
        // Signed decimals, as the service has always read them.
        auto sentId = static_cast<int32_t>(alertId);
        TNFormBuilder body = Body("delete-accepted-alert", OneShotLogin());
        body.Add("Pass", Account().Password)
            .AddInt("AlertID", sentId)
            .AddInt("OrganizerID", static_cast<int32_t>(organizerId));
        AddTail(body);
        TNString answer;
        TNString deleted;
        bool unanswered = false;
        const bool posted = PostOneShot(body, &answer, maxTotalMs, &unanswered);
        const bool confirmed = posted && Text(answer, "alert-deleted", &deleted) &&
                               deleted.Equals(std::to_string(sentId).c_str(), true, false);
        const bool cleared = confirmed && AcceptanceConfirmed(alertId, generation);
        // The service refuses to delete an alert it deleted already: after
        // an earlier request that got no answer, or accepted elsewhere.
        if (mayBeStored != nullptr)
            *mayBeStored = !cleared && (unanswered || posted);
        return cleared;
    });
}

// unanswered must not be null: it is written before Guarded and inside it. Returns true only for
// resno 2 with the local clear done. Resno 1 returns false with *unanswered left false.
bool TNGlobal::AcceptanceOnService(uint32_t alertId, uint32_t organizerId, int32_t maxTotalMs, bool* unanswered)
{
    *unanswered = false;
    return Guarded("[TNGlobal::AcceptanceOnService]", false, [&] {
        if (PIM[0] == nullptr)
            return false;
        uint32_t generation = SignInGeneration;
        TNFormBuilder body = Body("get-alert-on-display-status", OneShotLogin());
        body.Add("Pass", Account().Password).AddUInt("AlertID", alertId).AddUInt("OrganizerID", organizerId);
        AddTail(body);
        TNString answer;
        // No answer, the request sent or not (offline, the sign-in cut off):
        // whether the service has the answer is as unknown as before.
        if (!PostOneShot(body, &answer, maxTotalMs, nullptr)) {
            *unanswered = true;
            return false;
        }
        const int64_t resno = Resno(answer);
        // Neither handled nor not: as if no answer had come.
        if (resno != 1 && resno != 2) {
            *unanswered = true;
            return false;
        }
        if (resno == 1)
            return false;
        LogTextUInt("[g.AcceptanceOnService] the service has the alert handled; AlertID = ", alertId);
        // Of an ended sign-in: the next one asks again.
        *unanswered = !AcceptanceConfirmed(alertId, generation);
        return !*unanswered;
    });
}

// Takes the model write lock before comparing generations, so the alert is changed only under the
// sign-in that asked. An alert no longer in the list still counts as confirmed.
bool TNGlobal::AcceptanceConfirmed(uint32_t alertId, uint32_t generation)
{
    TNPIM* pim = PIM[0];
    TNModelWriteGuard lock;
    if (SignInGeneration != generation || pim == nullptr) {
        LogTextUInt("[g.DeleteAcceptedAlerts][DROPPED] answer of an earlier sign-in; AlertID = ", alertId);
        return false;
    }
    int32_t pos = pim->Alerts.GetAlertPosByID(alertId);
    if (pos >= 0) {
        pim->Alerts.Items[pos]->DeletePending = false;
        pim->Alerts.QueueForSave(pos);
    }
    return true;
}

// *link is written only when resno is 1 and a decoded "result" is present. Message boxes appear
// only when showErrors is set: one for no answer and one for a refused answer.
bool TNGlobal::GetOneTimeLoginLink(const TNString& login, const TNString& password, bool showErrors, TNString* link)
{
    return Guarded("[TNGlobal::GetOneTimeLoginLink]", false, [&] {
        TNFormBuilder body = Body("get-one-time-login-link", login);
        body.Add("Pass", password);
        AddTail(body);
        TNString answer;
        if (!PostOneShot(body, &answer)) {
            if (showErrors)
                TNWindowCalls::ShowMessageBox(
                    "Nepodařilo se připojit k serveru a vytvořit přihlašovací token!\nJste připojeni k internetu?",
                    "Chyba", mbIconError);
            return false;
        }
        TNString result;
        if (Resno(answer) == 1 && answer.GetXmlValue("result", nullptr, 0, &result, true)) {
            *link = result;
            return true;
        }
        if (showErrors)
            TNWindowCalls::ShowMessageBox("Došlo k chybě při vytváření přihlašovacího tokenu!\nPravděpodobně "
                                          "nebudete přihlášeni k Vašemu uživatelskému účtu.",
                                          "Chyba", mbIconInformation);
        return false;
    });
}

// Returns true only when an answer came with resno 1. The bool parameter is not read.
bool TNGlobal::FlagMessageForUsers(const TNString& login, const TNString& password, bool, uint32_t itemId)
{
    return Guarded("[TNGlobal::FlagMessageForUsers]", false, [&] {
        TNFormBuilder body = Body("flag-message-for-users", login);
        body.Add("Pass", password).AddUInt("ItemID", itemId);
        AddTail(body);
        TNString answer;
        return PostOneShot(body, &answer) && Resno(answer) == 1;
    });
}
