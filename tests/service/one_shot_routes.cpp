/*
 * Answers account operations in the account service's own element format, plus a plain page that
 * redeems one-time login links. Handlers authenticate where needed, then read or change state held
 * under one mutex: handled alert IDs, issued link tokens, flagged message pairs, ID counters and
 * two optional callbacks. Each callback is copied under the lock and called after the lock is
 * released, so a callback may call back into this object, for instance MarkAlertHandled, without
 * deadlocking. Tests read the results through the query methods.
 */
#include "tests/service/one_shot_routes.h"

#include "tests/service/test_service.h"

#include <cstdlib>

namespace test_service {

namespace {

constexpr const char* kLinkPath = "/login";

// A missing or non-numeric field reads as 0.
uint32_t Number(const FormFields& fields, const char* key)
{
    return static_cast<uint32_t>(std::strtoul(FieldValue(fields, key).c_str(), nullptr, 10));
}

std::string Resno(int value)
{
    return Element("resno", std::to_string(value));
}

} // namespace

OneShotRoutes::OneShotRoutes(TestService& service, AccountService& accounts) : service_(service), accounts_(accounts)
{
    accounts_.RouteOwnFormat("username-exists", [this](const FormFields& fields, const Account*) {
        Account found = accounts_.AccountByLogin(FieldValue(fields, "Username"));
        // A UserID of 0 marks a login that matched no account.
        if (found.UserID == 0)
            return Element("result", "0");
        return Element("result", "OK") + Element("UsernameEmail", found.Email);
    });
    // Registered for two operations; both only test whether the Username field names an existing
    // account.
    auto freeTest = [this](const FormFields& fields, const Account*) {
        bool taken = accounts_.AccountByLogin(FieldValue(fields, "Username")).UserID != 0;
        return Element("result", taken ? "Exists" : "NotFound");
    };
    accounts_.RouteOwnFormat("username-path-not-exists", freeTest);
    accounts_.RouteOwnFormat("email-not-exists", freeTest);
    accounts_.RouteOwnFormat("create-new-account",
                             [this](const FormFields& fields, const Account*) { return CreateNewAccount(fields); });

    accounts_.RouteOwnFormat("get-alert-on-display-status", [this](const FormFields& fields, const Account*) {
        // Resno 0 means authentication failed. Otherwise 2 means the alert was handled and 1 that
        // it was not.
        if (Authenticate(fields).UserID == 0)
            return Resno(0);
        return Resno(AlertHandled(Number(fields, "AlertID")) ? 2 : 1);
    });
    accounts_.RouteOwnFormat("delete-accepted-alert", [this](const FormFields& fields, const Account*) {
        if (Authenticate(fields).UserID == 0)
            return Resno(0);
        std::string sent = FieldValue(fields, "AlertID");
        // The numeric ID is recorded, while the answer echoes the text exactly as sent.
        auto id = static_cast<uint32_t>(std::strtol(sent.c_str(), nullptr, 10));
        std::function<void(uint32_t)> tombstone;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            handledAlerts_.insert(id);
            tombstone = tombstone_;
        }
        if (tombstone)
            tombstone(id);
        return Resno(1) + Element("alert-deleted", sent);
    });
    accounts_.RouteOwnFormat("get-one-time-login-link", [this](const FormFields& fields, const Account*) {
        if (Authenticate(fields).UserID == 0)
            return Resno(0);
        std::string token;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // Each token is "t" plus a counter, so every issued link differs from all earlier
            // ones. The link is the service's base URL, "/login?token=" and the token.
            token = "t" + std::to_string(nextToken_++);
            tokens_.insert(token);
        }
        return Resno(1) + Element("result", service_.BaseUrl() + kLinkPath + "?token=" + token);
    });
    accounts_.RouteOwnFormat("flag-message-for-users", [this](const FormFields& fields, const Account*) {
        Account account = Authenticate(fields);
        if (account.UserID == 0)
            return Resno(0);
        const uint32_t messageId = Number(fields, "ItemID");
        // Clears the account's pending message only when its ID is the flagged one. The pair is
        // recorded even when no message matched.
        accounts_.ChangeAccount(account.UserID, [messageId](Account& flagged) {
            if (flagged.Message.ID == messageId)
                flagged.Message = PendingMessage();
        });
        std::lock_guard<std::mutex> guard(mutex_);
        flagged_.insert({account.UserID, messageId});
        return Resno(1);
    });
    service_.Route(kLinkPath, [this](const Request& request) {
        std::lock_guard<std::mutex> guard(mutex_);
        size_t at = request.Query.find("token=");
        std::string token = at == std::string::npos ? "" : request.Query.substr(at + 6);
        // The token runs from after "token=" to the next '&' or the end of the query.
        token = token.substr(0, token.find('&'));
        // Erasing makes each token good for one page. An unknown or already used token gets a 403;
        // a valid one is counted.
        if (tokens_.erase(token) == 0)
            return Response::Text("<html><body>Neplatn\xFD odkaz.</body></html>", 403);
        ++pagesServed_;
        return Response::Text("<html><body>P\xF8ihl\xE1\x9A" "eno.</body></html>");
    });
}

Account OneShotRoutes::Authenticate(const FormFields& fields) const
{
    Account account = accounts_.AccountByLogin(FieldValue(fields, "Username"));
    // The login must exist and the password must match exactly. A failed check returns a default
    // Account, whose UserID is 0.
    if (account.UserID == 0 || account.Password != FieldValue(fields, "Pass"))
        return Account();
    return account;
}

std::string OneShotRoutes::CreateNewAccount(const FormFields& fields)
{
    std::string login = FieldValue(fields, "Username");
    std::string path = FieldValue(fields, "UsernamePath");
    // The login and the path are both checked against existing logins, and either one taken
    // refuses the account.
    if (accounts_.AccountByLogin(login).UserID != 0)
        return Element("result", "UsernameExists");
    if (accounts_.AccountByLogin(path).UserID != 0)
        return Element("result", "PathExists");
    Account account;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        account.UserID = nextUserId_++;
        account.MainOrganizer = nextOrganizerId_++;
    }
    account.Password = FieldValue(fields, "Pass");
    account.UserName = path;
    // Without "@" the login is a second user name; aliases are what count.
    account.Email = login.find('@') != std::string::npos ? login : std::string();
    // Example: login "12345" with path "novak" gives no email, UserName "novak" and DigitsLogin
    // "12345". A login equal to the path stores no second name.
    if (account.Email.empty() && login != path)
        account.DigitsLogin = login;
    accounts_.AddAccount(account);
    std::function<void(const Account&)> created;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        created = created_;
    }
    if (created)
        created(account);
    return Element("result", "AccountCreated");
}

void OneShotRoutes::MarkAlertHandled(uint32_t alertId)
{
    std::lock_guard<std::mutex> guard(mutex_);
    handledAlerts_.insert(alertId);
}

void OneShotRoutes::ClearAlertHandled(uint32_t alertId)
{
    std::lock_guard<std::mutex> guard(mutex_);
    handledAlerts_.erase(alertId);
}

void OneShotRoutes::OnAccountCreated(std::function<void(const Account&)> created)
{
    std::lock_guard<std::mutex> guard(mutex_);
    created_ = std::move(created);
}

void OneShotRoutes::OnAlertDeleted(std::function<void(uint32_t)> tombstone)
{
    std::lock_guard<std::mutex> guard(mutex_);
    tombstone_ = std::move(tombstone);
}

bool OneShotRoutes::AlertHandled(uint32_t alertId) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return handledAlerts_.count(alertId) != 0;
}

bool OneShotRoutes::MessageFlagged(uint32_t userId, uint32_t messageId) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return flagged_.count({userId, messageId}) != 0;
}

int OneShotRoutes::LinkPagesServed() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return pagesServed_;
}

} // namespace test_service
