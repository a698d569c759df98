/*
 * Signs the user in with the service and applies the account answer. Synchronise posts the login
 * form and reads resno and UserLoginOK from the answer without its data block. It checks the
 * UserID, and only then hands the answer to TakeAccountOfSignIn, which updates the account, the
 * user list and, under the model lock, the data set. ProcessUserData reads flags, names and
 * message, settings, the install id and statistics in that order, then compares the header.
 * Outcomes reach the window as SetUpdateUiTag tags. SetActivePassword stores a confirmed new
 * password and saves the list when the password is remembered.
 */
#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/dirs.h"
#include "foundation/globals.h"
#include "foundation/guard.h"
#include "foundation/local_ids.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "foundation/users.h"
#include "model/pim.h"
#include "online/answer_reader.h"
#include "online/download.h"
#include "online/global.h"
#include "online/window_calls.h"
#include "online/window_state.h"
#include "platform/core/clock.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int32_t kSettingTextLimit = 50;

// A text setting of at most 50 characters.
void StoreShortSetting(const char* key, const TNString& value)
{
    // Cut to the first 50 bytes of the view: a 60-byte name keeps bytes 0 to 49.
    std::string text(value.View().substr(0, kSettingTextLimit));
    Setup.SetString(key, text.c_str(), TNSetupItem::kText8);
}

// The body as the log shows it: the password replaced by "X".
std::string BodyForLog(const TNString& body)
{
    std::string text(body.View());
    size_t at = text.find("&Pass=");
    if (at == std::string::npos)
        return text;
    // The search starts past the 6 characters of "&Pass=", so "a=1&Pass=abc&b=2" logs as
    // "a=1&Pass=X&b=2". With Pass last, nothing follows the X. Only the first occurrence is
    // masked.
    size_t end = text.find('&', at + 6);
    return text.substr(0, at) + "&Pass=X" + (end == std::string::npos ? "" : text.substr(end));
}

// Why a sign-in got no answer of the service: the status of an answer that
// was no answer of the service, or the transport's own words.
std::string TransportReason(const TNDownload& download)
{
    std::string reason(download.ResultString.View());
    // Codes from 400 up are named: 503 with "Service Unavailable" gives "HTTP 503 Service
    // Unavailable". Below 400 the transport's text stands alone and may be empty.
    if (download.ResultCode >= 400)
        return "HTTP " + std::to_string(download.ResultCode) + (reason.empty() ? std::string() : " " + reason);
    return reason;
}

std::string TransportFailureText(const TNDownload& download)
{
    const std::string reason = TransportReason(download);
    if (download.ResultCode >= 400)
        return "the service answered " + reason;
    return "the service could not be reached or was not trusted: " + (reason.empty() ? "no answer" : reason);
}

// A UserID the account answer may hold: 1 up to below the temporary range.
// A missing one keeps the one the user list knows.
bool UserIdUsable(TNString* account, TNString* resultText)
{
    TNString value;
    if (!account->GetXmlValue("UserID", nullptr, 0, &value, false))
        return true;
    const int64_t id = AnswerInt(value);
    // 0, negative values and ids from kFirstLocalID up are refused; the value that is logged and
    // shown is cut to 40 bytes.
    if (id > 0 && id < static_cast<int64_t>(kFirstLocalID))
        return true;
    std::string shown(value.View().substr(0, 40));
    LogWrite("[g.Synchronise][ERROR] the account answer has an unusable UserID = ", shown.c_str(), false);
    resultText->Set("Služba poslala neplatné číslo uživatele (UserID = " + shown + "); přihlášení nebylo dokončeno.");
    return false;
}

} // namespace

std::string TNGlobal::EnterUsersFolder()
{
    TNString folder;
    // Changes the process's current directory to the users folder as it goes; returns empty when
    // either step fails.
    if (!Dirs.GoToUsersDir(IsPortable != 0, false, false) || !Dirs.GetCurrentDir(folder))
        return {};
    return std::string(folder.View());
}

// ---------------------------------------------------------------------------
// Sign-in

bool TNGlobal::Synchronise(uint8_t userLogged, int32_t lastSync, TNString* resultText, int32_t* resno,
                           const TNString& password, const TNString& login)
{
    // 1. No service address, no sign-in.
    if (App.ApiUrl[0][0] == '\0') {
        LogText("[g.Synchronise][BEGORE_BEGIN][RETURN]");
        return false;
    }
    // Stays false on every early return inside the guard; only step 9 sets it.
    bool accepted = false;
    Guarded("[TNGlobal::Synchronise]", [&] {
        // 2.-4. Every value encoded; the body grows as it needs.
        LogText("[g.Synchronise][BEGIN]");
        TNFormBuilder body;
        body.Add("ApiReq", "login")
            .AddInt("UserLogged", userLogged)
            .AddUInt("InstID", InstID.load())
            .AddInt("LastSync", lastSync)
            .Add("Username", login)
            .Add("Pass", password)
            .Add("MsgsForUsers", "true")
            .Add("NetBIOSName", NetBIOSName);
        LogWrite("[g.Synchronise DATA] ", App.ApiUrl[0], false);
        LogWrite("[g.Synchronise DATA] ", BodyForLog(body.Text()).c_str(), false);

        // 5.-6. The request, and its answer taken apart.
        *resno = 0;
        // Cleared before the post so that a reason from an earlier attempt does not outlive it.
        SetLoginTransportReason(std::string());
        TNDownload download;
        if (!PostToApi(body.Text(), download)) {
            LogText("[g.Synchronise][ERROR] Api.Post() error!");
            // No answer of the service: the reason is the transport's, and
            // resno stays 0, so nobody takes it for a refused password.
            resultText->Set(TransportFailureText(download));
            // The reason is stored apart from the result text, without the "the service answered"
            // wording.
            SetLoginTransportReason(TransportReason(download));
            LogWrite("[g.Synchronise][ERROR] ", resultText->Text, false);
            // A failed post sets the retry interval to kFailedSyncInterval, as do a refused answer
            // and an unusable UserID. The plain login failure at step 9 leaves the interval
            // unchanged.
            SyncInterval = kFailedSyncInterval;
            SetUpdateUiTag(__uiOfflineOrDownloadError, 0);
            return;
        }

        // 7. The account's answer, without the data block.
        TNString answer(download.DocumentBytes());
        LogWrite("[g.Synchronise DOCUMENT] ", "BEGIN DOCUMENT...", false);
        LogAnswer("[g.Synchronise DOCUMENT] ", answer.View());
        // The reads below use the answer without its data block; the full answer is still used for
        // the api-sync-pim test.
        TNString account = WithoutSyncBlock(answer);
        Sync2TestNewestVersion(&account);
        TNString value;
        // A missing resno leaves *resno at 0 and logs the whole answer, and step 8 then treats the
        // sign-in as refused.
        if (account.GetXmlValue("resno", nullptr, 0, &value, true))
            *resno = static_cast<int32_t>(AnswerInt(value));
        else
            LogAnswer("[g.Synchronise][ERROR] ", answer.View());

        // 8. A refused or unfinished sign-in shows as offline.
        if (*resno != 1 || lastSync < 0) {
            // Even resno 1 ends here when lastSync is negative, with accepted still false.
            ReadAnswerText(&account, "result", resultText);
            SyncInterval = kFailedSyncInterval;
            SetUpdateUiTag(__uiOfflineOrDownloadError, 0);
            return;
        }

        // 9. The service knows the user, or the login failed.
        int32_t loginOk = 0;
        // loginOk starts at 0, so an answer without UserLoginOK counts as a failed login.
        ReadAnswerNumber(&account, "UserLoginOK", &loginOk);
        if (loginOk != 1) {
            SetUpdateUiTag(__uiOnlineButLoginFailed, 0);
            return;
        }
        // Data of user 0, or of a wrapped id, would go to another account's folder.
        if (!UserIdUsable(&account, resultText)) {
            *resno = -1;
            SyncInterval = kFailedSyncInterval;
            SetUpdateUiTag(__uiOnlineButLoginFailed, 0);
            return;
        }
        accepted = true;
        TakeAccountOfSignIn(&account, login, password);
        // Checked on the full answer, since account has had its data block removed.
        if (HasAnswerElement(&answer, "api-sync-pim"))
            LogText("[g.Synchronise] api-sync-pim is left to the synchronisation pass");
        SetUpdateUiTag(__uiOnlineAndLogged, 0);
    });

    // 10. NewSyncWanted stays: a wish is cleared only by the pass.
    LastSyncTime = plat::UnixSeconds();
    ReleaseRequestLockOfThread();
    LogText("[g.Synchronise][END]");
    return accepted;
}

// Steps a to k of an accepted sign-in.
void TNGlobal::TakeAccountOfSignIn(TNString* answer, const TNString& login, const TNString& password)
{
    // a.
    TNString value;
    if (ReadAnswerText(answer, "UsernameEmail", &value))
        StoreShortSetting("SmsUcet_Username", value);

    // c.
    TNString userName;
    ReadAnswerText(answer, "Username", &userName);
    TNString email;
    ReadAnswerText(answer, "Email", &email);
    // A missing UserID keeps the one the list knows.
    const bool hasUserId = answer->GetXmlValue("UserID", nullptr, 0, &value, false);
    // Without a UserID in the answer, the id comes from the list entry matching the answer's
    // Username; if none matches, it stays 0.
    uint32_t userId = hasUserId ? AnswerUInt(value) : 0;
    TNUser known;
    if (!hasUserId && Uzivatele.GetUser(Uzivatele.FindByUserName(userName.Text), &known))
        userId = known.UserID;
    UpdateAccount([&](TNAccount& account) {
        account.UserName = userName;
        account.Email = email;
        account.Password = password;
    });

    // d. The list keeps the login as typed, the head sends it.
    TNString typedLogin(login);
    TNString listName(userName);
    // A negative position leaves the active user as it was.
    int32_t position = Uzivatele.AddOrUpdate(&typedLogin, &listName, userId, 1, &password);
    if (position >= 0)
        Uzivatele.AktivniUzivatel = position;

    // The answer is applied to the data set under the model lock.
    TNSyncLock lock = WaitUntilUiJobFinish("[TNGlobal::Synchronise]");
    // pim may be null. Its UserID changes only when the answer names one, never from the list
    // fallback.
    TNPIM* pim = PIM[0];

    // b.
    if (pim != nullptr && hasUserId)
        pim->UserID = userId;

    // e.
    ProcessUserData(answer);

    // f.
    uint32_t ownOrganizer = 0;
    if (answer->GetXmlValue("user-organizer-id", nullptr, 0, &value, false))
        ownOrganizer = AnswerUInt(value);
    // OrganizerID wins when both keys are present; a value of 0 changes nothing.
    if (answer->GetXmlValue("OrganizerID", nullptr, 0, &value, false))
        ownOrganizer = AnswerUInt(value);
    if (ownOrganizer != 0) {
        UpdateAccount([&](TNAccount& account) { account.UserOrganizerID = ownOrganizer; });
        if (pim != nullptr && pim->Records)
            pim->Records->UserOrganizerID = ownOrganizer;
    }
    // Without a data set, the account and list changes above still stand; only steps g to k are
    // skipped.
    if (pim == nullptr)
        return;

    // g. and h. Only the presence of the two stamps counts.
    const time_t now = static_cast<time_t>(plat::UnixSeconds());
    // The stamps' own values are not read: a present stamp gives the current time, an absent one
    // gives 0.
    pim->LastPimUpdateTime = HasAnswerElement(answer, "LastPimUpdateTime") ? now : 0;
    pim->UsersOrganizersRecalcTime = HasAnswerElement(answer, "UsersOrganizersRecalc") ? now : 0;
    ReadAnswerNumber(answer, "UsersOrganizersLastRecalc", &pim->UsersOrganizersLastRecalc);
    ReadAnswerText(answer, "UsersOrganizers", &pim->UsersOrganizers);
    if (ReadAnswerText(answer, "InContactsGroups", &pim->InContactsGroups))
        LogWrite("[g.Synchronise InContactsGroups] ", pim->InContactsGroups.Text, false);
    if (ReadAnswerText(answer, "InContactsLists", &pim->InContactsLists))
        LogWrite("[g.Synchronise InContactsLists] ", pim->InContactsLists.Text, false);

    // k.
    pim->Organizers.OrganizersLastReq = pim->Organizers.GetLastReq();
    pim->CheckAndUpdateUsersOrganizersRightsAndSubscriptions();
}

// ---------------------------------------------------------------------------
// Account answer

void TNGlobal::ProcessUserData(TNString* fullAnswer)
{
    Guarded("[TNGlobal::ProcessUserData]", [&] {
        LogText("[g.ProcessUserData][BEGIN]");
        // Stripped again so the method also accepts an answer that still holds the data block.
        TNString answer = WithoutSyncBlock(*fullAnswer);
        ReadAccountFlags(&answer);
        ReadNamesAndMessage(&answer);
        ReadSettingsText(&answer);
        TNString value;
        // InstIdConfirmed is set only when inst-id is present and TakeInstID returns true.
        if (answer.GetXmlValue("inst-id", nullptr, 0, &value, false) && TakeInstID(AnswerUInt(value)))
            InstIdConfirmed = 1;
        ReadStatistics(&answer);
        // Runs last so that it compares the names and picture just read with the header as shown.
        RefreshHeaderWhenChanged();
        LogText("[g.ProcessUserData][END]");
    });
}

void TNGlobal::ReadAccountFlags(TNString* answer)
{
    int32_t active = Uzivatele.AktivniUzivatel.load();
    bool deactivated = false;
    Uzivatele.UpdateUser(active, [&](TNUser& user) {
        ReadAnswerNumber(answer, "AccountType", &user.AccountType);
        ReadAnswerNumber(answer, "Deactivated", &user.Deactivated);
        ReadAnswerNumber(answer, "Deleted", &user.Deleted);
        // Judged from the user's fields after the read, so a Deleted value stored earlier still
        // raises the tag.
        deactivated = user.Deactivated != 0 || user.Deleted != 0;
    });
    if (deactivated)
        SetUpdateUiTag(__uiDeactivatedUser, 0);
}

void TNGlobal::ReadNamesAndMessage(TNString* answer)
{
    struct NameKey {
        const char* key;
        TNString TNAccount::*field;
    };
    static constexpr NameKey kNames[] = {{"UsernamePath", &TNAccount::UserPath},
                                         {"FirstName", &TNAccount::FirstName},
                                         {"MiddleName", &TNAccount::MiddleName},
                                         {"LastName", &TNAccount::LastName}};
    for (const NameKey& name : kNames) {
        TNString value;
        if (!ReadAnswerText(answer, name.key, &value))
            continue;
        UpdateAccount([&](TNAccount& account) { account.*name.field = value; });
        // Each name present goes both to the account and to a 50-byte setting under the same key.
        StoreShortSetting(name.key, value);
    }

    // Works on a copy and writes it back once. The write keeps the stored Password and
    // UserOrganizerID, so this copy does not undo a change made to them in the meantime.
    TNAccount account = Account();
    ReadAnswerNumber(answer, "VirtualAccount", &account.VirtualAccount);
    ReadAnswerNumber(answer, "EmailAuthTime", &account.EmailAuthTime);
    ReadAnswerText(answer, "secondaryEmail", &account.SecondaryEmail);
    ReadAnswerNumber(answer, "secondaryEmailAuthTime", &account.SecondaryEmailAuthTime);
    ReadAnswerText(answer, "tertiaryEmail", &account.TertiaryEmail);
    ReadAnswerNumber(answer, "tertiaryEmailAuthTime", &account.TertiaryEmailAuthTime);
    // A new picture id that differs from the fetched one clears ProfilePictureFetched.
    if (ReadAnswerNumber(answer, "ProfilePicture", &account.ProfilePicture) &&
        account.ProfilePicture != account.ProfilePictureFetched)
        account.ProfilePictureFetched = 0;
    // Without an id there is no message any more.
    account.MessageID = 0;
    if (ReadAnswerNumber(answer, "msgsforusers-id", &account.MessageID)) {
        ReadAnswerText(answer, "msgsforusers-title", &account.MessageTitle);
        ReadAnswerText(answer, "msgsforusers-text", &account.MessageText);
        ReadAnswerText(answer, "msgsforusers-url", &account.MessageUrl);
        ReadAnswerNumber(answer, "msgsforusers-type", &account.MessageType);
    }
    int64_t interval = 0;
    // A value outside the allowed range is pulled to the nearer bound before it is narrowed to 32
    // bits.
    if (ReadAnswerNumber(answer, "sync-interval", &interval))
        SyncInterval = static_cast<int32_t>(std::clamp<int64_t>(interval, kShortestSyncInterval, kLongestSyncInterval));
    struct FlagKey {
        const char* key;
        uint8_t TNAccount::*field;
    };
    static constexpr FlagKey kFlags[] = {{"userCanChangeEmail", &TNAccount::UserCanChangeEmail},
                                         {"enableSecondaryEmail", &TNAccount::EnableSecondaryEmail},
                                         {"enableTertiaryEmail", &TNAccount::EnableTertiaryEmail},
                                         {"SendExtendedStats", &TNAccount::SendExtendedStats}};
    for (const FlagKey& flag : kFlags) {
        int64_t number = 0;
        // Any nonzero number is stored as 1.
        if (ReadAnswerNumber(answer, flag.key, &number))
            account.*flag.field = number != 0 ? 1 : 0;
    }
    UpdateAccount([&](TNAccount& stored) {
        account.Password = stored.Password;
        account.UserOrganizerID = stored.UserOrganizerID;
        stored = account;
    });
}

void TNGlobal::ReadSettingsText(TNString* answer)
{
    TNString settings;
    // Nothing changes without a Settings text or without an active user.
    if (!ReadAnswerText(answer, "Settings", &settings) || !ActiveUserExists())
        return;
    TNString timeout;
    // 1 when the settings hold no FinishedTasksTimeout.
    int32_t finishedTasksTimeout = 1;
    if (TNString::GetJsonValue(&settings, "FinishedTasksTimeout", &timeout))
        finishedTasksTimeout = static_cast<int32_t>(AnswerInt(timeout));
    bool filterChanged = false;
    Uzivatele.UpdateUser(Uzivatele.AktivniUzivatel.load(), [&](TNUser& user) {
        user.Settings = settings;
        // Compared with the old value before it is replaced.
        filterChanged = user.FinishedTasksTimeout != finishedTasksTimeout;
        user.FinishedTasksTimeout = finishedTasksTimeout;
    });
    // Also kept in the setup, whether or not it changed.
    Setup.SetValue("User_Settings_FinishedTasksTimeout", finishedTasksTimeout, TNSetupItem::kInt8);
    // The task lists show finished tasks by this setting: refill what is shown.
    if (filterChanged)
        SetUpdateUiTag(__uiUpdateShownData_NoSync, 0);
}

void TNGlobal::ReadStatistics(TNString* answer)
{
    static constexpr const char* kKeys[12] = {
        "UsersTodayCount", "APILoginsTodayCount", "PimUpdatesTodayCount", "UsersTodayCreatedCount",
        "Users24",         "APILogins24",         "PimUpdates24",         "Created24",
        "Users31",         "APILogins31",         "PimUpdates31",         "Created31"};
    // The status field of the user list marks an operator account.
    TNUser user;
    if (!Uzivatele.GetActiveUser(&user) || user.Flag1 != 1)
        return;
    // Copied out inside the account update so that the label can be formatted after it.
    int32_t numbers[12] = {};
    UpdateAccount([&](TNAccount& account) {
        for (int i = 0; i < 12; ++i) {
            ReadAnswerNumber(answer, kKeys[i], &account.Statistics[i]);
            numbers[i] = account.Statistics[i];
        }
    });
    char text[160];
    // Three lines of four numbers each, such as 5/7/2/1. Twelve 11-character numbers with 11
    // separators and the terminator need 144 bytes, which fits in 160.
    std::snprintf(text, sizeof(text), "%d/%d/%d/%d\n%d/%d/%d/%d\n%d/%d/%d/%d", numbers[0], numbers[1], numbers[2],
                  numbers[3], numbers[4], numbers[5], numbers[6], numbers[7], numbers[8], numbers[9], numbers[10],
                  numbers[11]);
    TNWindowCalls::SetComponentText("labelUsersStats1", text);
}

void TNGlobal::RefreshHeaderWhenChanged()
{
    TNAccount account = Account();
    TNHeaderUser shown = WindowState.HeaderUser();
    // Only the picture and the first and last names count; a change to the middle name alone
    // raises no tag.
    if (account.ProfilePicture != shown.ProfilePicture || account.FirstName.View() != shown.FirstName.View() ||
        account.LastName.View() != shown.LastName.View()) {
        LogText("[g.ProcessUserData] __uiUpdateHeaderUser");
        SetUpdateUiTag(__uiUpdateHeaderUser, 0);
    }
}

// ---------------------------------------------------------------------------
// A confirmed new password

bool TNGlobal::SetActivePassword(const TNString& password)
{
    return Guarded("[TNGlobal::SetActivePassword]", false, [&] {
        bool remembered = false;
        // False when the active user cannot be updated; the account then keeps its old password.
        if (!Uzivatele.UpdateUser(Uzivatele.AktivniUzivatel.load(), [&](TNUser& user) {
                user.Password = password;
                remembered = user.RememberPassword != 0;
            }))
            return false;
        UpdateAccount([&](TNAccount& account) { account.Password = password; });
        // The list is saved only when the user remembers the password. Entering the users folder
        // changes the current directory, and an empty folder counts as a failure.
        if (remembered) {
            std::string folder = EnterUsersFolder();
            return !folder.empty() && Uzivatele.Save(folder);
        }
        return true;
    });
}
