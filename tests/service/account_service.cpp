/*
 * Serves the test service's account API path: each request body is decoded into form fields,
 * checked for repeated head keys, authenticated against the seeded accounts, given any armed or
 * chosen fault, then passed to the handler routed under its "ApiReq" name. Every request that gets
 * an answer body is logged with that answer in requests_. Accounts, handlers, faults, issued
 * installation ids and settings share mutex_. The in-flight counters and the release counter are
 * atomics, so hold faults can wait without the lock. The installation, version and sign-in
 * requests are built in; other request names are added through RouteApi or RouteOwnFormat.
 */
#include "tests/service/account_service.h"

#include "tests/service/test_service.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace test_service {

namespace {

// HeadKeyRepeated counts these keys; a second one on the same side of "UpSyncID" makes Handle
// answer 400.
const char* const kHeadKeys[] = {"ApiReq", "InstID", "UserID", "Username", "Pass", "IsVirtual", "NetBIOSName"};
// The answers' Czech texts as CP1250 bytes.
constexpr const char* kWrongCredentials = "<handshake>0</handshake><success>0</success>"
                                          "<Response>Neplatn\xE9 p\xF8ihla\x9Aovac\xED \xFA"
                                          "daje.</Response>";
constexpr const char* kUnknownRequest = "<handshake>0</handshake><Response>Nezn\xE1m\xFD po\x9E"
                                        "adavek.</Response>";
// Unlike the handshake answers, this one uses the resno/result form of "login", and only Login
// returns it.
constexpr const char* kWrongLogin = "<resno>-1</resno><result>Nespr\xE1vn\xE9 p\xF8ihla\x9Aovac\xED jm\xE9no nebo "
                                    "heslo.</result>";
// Handle puts this answer in place of the handler for an account whose Deactivated or Deleted is
// non-zero.
constexpr const char* kDeactivated = "<handshake>0</handshake><Response>\xDA\xE8"
                                     "et je deaktivov\xE1n.</Response>";

// Folds only ASCII A–Z; CP1250 letters above 0x7F stay as they are, so HasAlias ignores case only
// for ASCII letters.
std::string Lower(std::string text)
{
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return text;
}

// The handler's wish to hear that its answer was written; the connection's
// thread runs the handler and writes the answer.
thread_local std::function<void()> pendingWritten;

// strtoul in base 10 gives 0 for a missing or non-numeric field, and IssueOrEcho takes an InstID
// of 0 as a request for a new id.
uint32_t Number(const FormFields& fields, const char* key)
{
    return static_cast<uint32_t>(std::strtoul(FieldValue(fields, key).c_str(), nullptr, 10));
}

// The keys of the body's pairs in order, repeats included.
std::vector<std::string> RawKeys(const std::string& body)
{
    std::vector<std::string> keys;
    size_t start = 0;
    // The "<=" test also reads a key after a trailing '&' or from an empty body, each as an empty
    // key; for example, "a=1&b&c=2" gives "a", "b" and "c", since a pair without '=' is all key.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        std::string pair = body.substr(start, end - start);
        keys.push_back(pair.substr(0, pair.find('=')));
        start = end + 1;
    }
    return keys;
}

// An upload's item form, after "UpSyncID", may name a head key once more
// ("UserID" in several forms): head and form are counted apart.
bool HeadKeyRepeated(const std::string& body)
{
    std::vector<std::string> keys = RawKeys(body);
    // With no "UpSyncID", formStart is the end and the whole body counts as head. In
    // "UserID=5&UpSyncID=1&UserID=5", each side has one UserID, so this is not a repeat; a second
    // UserID before "UpSyncID" makes it one.
    auto formStart = std::find(keys.begin(), keys.end(), "UpSyncID");
    for (const char* head : kHeadKeys) {
        if (std::count(keys.begin(), formStart, head) > 1 || std::count(formStart, keys.end(), head) > 1)
            return true;
    }
    return false;
}

} // namespace

bool Account::HasAlias(const std::string& login) const
{
    std::string wanted = Lower(login);
    // DigitsLogin is compared exactly, without folding, and only when it is set, so an empty
    // DigitsLogin never matches.
    return wanted == Lower(UserName) || wanted == Lower(Email) || (!DigitsLogin.empty() && wanted == DigitsLogin);
}

// The apostrophe and every other byte pass through unchanged.
std::string EscapeText(const std::string& text)
{
    std::string escaped;
    for (char ch : text) {
        switch (ch) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += ch;
        }
    }
    return escaped;
}

// Only the value is escaped; the key is written as given.
std::string Element(const std::string& key, const std::string& value)
{
    return "<" + key + ">" + EscapeText(value) + "</" + key + ">";
}

// "login" also counts as its own format in Handle, so its head is not authenticated there; Login
// checks the credentials itself.
AccountService::AccountService(TestService& service) : service_(service)
{
    service_.Route(kApiPath, [this](const Request& request) { return Handle(request); });
    RouteApi("check-inst-id", [this](const FormFields& fields, const Account*) { return CheckInstID(fields); });
    RouteApi("get-newest-version",
             [this](const FormFields& fields, const Account*) { return GetNewestVersion(fields); });
    RouteApi("login", [this](const FormFields& fields, const Account*) { return Login(fields); });
}

// Duplicates are kept; FindByLogin and AccountByID return the first match, so an earlier account
// hides a later one with the same alias or id.
void AccountService::AddAccount(const Account& account)
{
    std::lock_guard<std::mutex> guard(mutex_);
    accounts_.push_back(account);
}

Account AccountService::AccountByID(uint32_t userId) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (const Account& account : accounts_) {
        if (account.UserID == userId)
            return account;
    }
    return Account();
}

// `change` runs while mutex_ is held, so it must not call back into a method of this service that
// locks; std::mutex is not recursive.
bool AccountService::ChangeAccount(uint32_t userId, const std::function<void(Account&)>& change)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (Account& account : accounts_) {
        if (account.UserID == userId) {
            change(account);
            return true;
        }
    }
    return false;
}

void AccountService::ChangeEveryAccount(const std::function<void(Account&)>& change)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (Account& account : accounts_)
        change(account);
}

void AccountService::SetSyncInterval(int seconds)
{
    std::lock_guard<std::mutex> guard(mutex_);
    syncInterval_ = seconds;
}

void AccountService::SetNewestVersion(int version)
{
    std::lock_guard<std::mutex> guard(mutex_);
    newestVersion_ = version;
}

void AccountService::SetNextInstID(uint32_t id)
{
    std::lock_guard<std::mutex> guard(mutex_);
    nextInstId_ = id;
}

void AccountService::SetLoginRefusedSilently(bool refused)
{
    std::lock_guard<std::mutex> guard(mutex_);
    loginRefusedSilently_ = refused;
}

void AccountService::OmitAccountKeys(const std::vector<std::string>& keys)
{
    std::lock_guard<std::mutex> guard(mutex_);
    omittedKeys_ = std::set<std::string>(keys.begin(), keys.end());
}

void AccountService::SetSyncBlock(const std::string& block)
{
    std::lock_guard<std::mutex> guard(mutex_);
    syncBlock_ = block;
}

int AccountService::NewestVersion() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return newestVersion_;
}

void AccountService::RecordViolation(const Violation& violation)
{
    service_.Record({violation});
}

std::vector<ApiRequest> AccountService::Requests() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

// Filters a snapshot taken by Requests and moves entries out of that copy, not out of requests_.
std::vector<ApiRequest> AccountService::RequestsNamed(const std::string& name) const
{
    std::vector<ApiRequest> named;
    for (ApiRequest& request : Requests()) {
        if (request.Name == name)
            named.push_back(std::move(request));
    }
    return named;
}

std::string AccountService::NetBIOSNameOf(uint32_t instId) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = issued_.find(instId);
    return found != issued_.end() ? found->second : std::string();
}

void AccountService::RouteApi(const std::string& name, ApiHandler handler)
{
    std::lock_guard<std::mutex> guard(mutex_);
    handlers_[name] = std::move(handler);
}

// A name routed here and later through RouteApi stays in ownFormat_, so its head is still not
// authenticated.
void AccountService::RouteOwnFormat(const std::string& name, ApiHandler handler)
{
    std::lock_guard<std::mutex> guard(mutex_);
    handlers_[name] = std::move(handler);
    ownFormat_.insert(name);
}

Account AccountService::AccountByLogin(const std::string& login) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    const Account* found = FindByLogin(login);
    return found != nullptr ? *found : Account();
}

Response AccountService::Handle(const Request& request)
{
    // The CAS loop raises mostInFlight_ to `now` unless another thread already stored a higher
    // value; on failure compare_exchange_weak reloads `most` and the test runs again.
    int now = ++inFlight_;
    for (int most = mostInFlight_.load(); now > most && !mostInFlight_.compare_exchange_weak(most, now);) {
    }
    // Decrements inFlight_ on every return path, exceptions included.
    struct Leave {
        std::atomic<int>& count;
        ~Leave() { --count; }
    } leave{inFlight_};
    FormFields fields = DecodeFormLeniently(request.Body);
    ApiRequest logged{FieldValue(fields, "ApiReq"), fields, Number(fields, "InstID"), Number(fields, "UserID"), ""};
    // Every return path below, including the 400, the unknown name and the fault answers, logs the
    // request once with its body.
    auto answer = [&](std::string body, int status = 200) {
        logged.Answer = body;
        std::lock_guard<std::mutex> guard(mutex_);
        requests_.push_back(logged);
        return Response::Text(std::move(body), status);
    };

    // The query must begin with this prefix; otherwise an "api-url" violation is recorded, but the
    // request is still handled.
    if (request.Query.find("ApiCall=1&AppID=16&AppPrefix=dlmr1&Version=") != 0)
        service_.Record({{"api-url", request.Path, "", request.Query}});
    // A repeated head key is how a field injection shows.
    if (HeadKeyRepeated(request.Body))
        return answer("<handshake>0</handshake><resno>0</resno>", 400);

    ApiHandler handler;
    const Account* account = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto found = handlers_.find(logged.Name);
        if (found != handlers_.end())
            handler = found->second;
        // The head with a user authenticates every request but "login".
        bool withUser = !FieldValue(fields, "Username").empty() || !FieldValue(fields, "Pass").empty();
        bool ownFormat = logged.Name == "login" || ownFormat_.count(logged.Name) != 0;
        if (handler && !ownFormat && withUser) {
            const Account* byLogin = FindByLogin(FieldValue(fields, "Username"));
            // A head UserID of 0 skips the id check. Otherwise it must be the id of the account
            // found by Username: with user "u1" of id 12, UserID 12 passes and 13 gets
            // kWrongCredentials.
            bool idNames = logged.UserID == 0 || (byLogin != nullptr && byLogin->UserID == logged.UserID);
            // A failed check swaps the handler instead of returning, so the request is still
            // logged under its own name and still takes a fault.
            if (byLogin == nullptr || !idNames || byLogin->Password != FieldValue(fields, "Pass"))
                handler = [](const FormFields&, const Account*) { return std::string(kWrongCredentials); };
            else if (byLogin->Deactivated != 0 || byLogin->Deleted != 0)
                handler = [](const FormFields&, const Account*) { return std::string(kDeactivated); };
            else
                account = byLogin;
        }
    }
    // An unknown name is answered with status 200 and takes no fault.
    if (!handler)
        return answer(kUnknownRequest);

    ApiFault fault;
    // The fault is taken only after authentication, so a request with wrong credentials still uses
    // up an armed fault.
    bool faulted = TakeApiFault(logged.Name, fault);
    if (faulted) {
        switch (fault.Type) {
        case ApiFault::Kind::Delay:
            // After the wait, the request goes on to its normal answer.
            Delay(fault.Milliseconds, request.Connection);
            break;
        case ApiFault::Kind::CloseBeforeAnswer: {
            // The handler never runs; the log entry gets an empty answer.
            Response closed = answer("");
            closed.CloseWithoutAnswer = true;
            return closed;
        }
        case ApiFault::Kind::Status:
            return answer(fault.Text, fault.Status);
        case ApiFault::Kind::Refuse:
            return answer("<handshake>0</handshake>" + Element("Response", fault.Text));
        // These kinds run the handler first and only shape the response afterwards.
        case ApiFault::Kind::CommitThenClose:
        case ApiFault::Kind::CutBody:
        case ApiFault::Kind::EndlessBody:
        case ApiFault::Kind::DeclaredLength:
            break;
        }
    }
    // pendingWritten is thread_local, so a callback left by an earlier request on this thread
    // would otherwise be attached to this answer.
    pendingWritten = nullptr;
    Response response = answer(handler(fields, account));
    std::function<void()> written = std::move(pendingWritten);
    pendingWritten = nullptr;
    // Only CutBody and the cases with no shaping fault keep the written callback; CommitThenClose,
    // EndlessBody and DeclaredLength drop it.
    if (faulted && fault.Type == ApiFault::Kind::CommitThenClose)
        response.CloseWithoutAnswer = true;
    else if (faulted && fault.Type == ApiFault::Kind::CutBody) {
        // A cut at or past the body's end still writes the whole answer.
        response.CutAfter = std::max<size_t>(1, fault.CutAfter);
        response.Written = std::move(written);
    } else if (faulted && fault.Type == ApiFault::Kind::EndlessBody)
        response.EndlessBody = true;
    else if (faulted && fault.Type == ApiFault::Kind::DeclaredLength)
        response.DeclaredLength = fault.Length;
    else
        response.Written = std::move(written);
    return response;
}

// A negative time builds an `until` in the past, but that branch never reads it.
void AccountService::Delay(int milliseconds, int connection)
{
    // In slices, so that stopping the service never waits for a long delay.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (milliseconds >= 0) {
        while (!service_.Stopping() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    // The snapshot is taken before the connection is listed, so a ReleaseHeld that comes after
    // this point ends the wait. For example, a snapshot of 3 ends when a release makes the counter
    // 4.
    const uint64_t release = releases_.load();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        heldConnections_.insert(connection);
    }
    // Polls every millisecond; the wait also ends when the service stops.
    while (!service_.Stopping() && releases_.load() == release)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> guard(mutex_);
    // Removing the connection lowers Held and keeps EndHeldClientSides from closing it later.
    heldConnections_.erase(connection);
}

int AccountService::Held() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<int>(heldConnections_.size());
}

void AccountService::ReleaseHeld()
{
    // Requests held later take the new value as their snapshot, so only those holding now are
    // released.
    ++releases_;
}

void AccountService::EndHeldClientSides()
{
    // The set is copied so that connections are shut down without mutex_ held; the requests
    // themselves keep waiting in Delay.
    std::set<int> connections;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        connections = heldConnections_;
    }
    for (int connection : connections)
        service_.ShutDownConnection(connection);
}

void AccountService::WhenAnswerWritten(std::function<void()> written)
{
    // Takes effect only on the thread that runs Handle while its handler is running;
    // pendingWritten is read right after the handler returns.
    pendingWritten = std::move(written);
}

void AccountService::ArmApiFault(const std::string& name, const ApiFault& fault, int times)
{
    std::lock_guard<std::mutex> guard(mutex_);
    apiFaults_[name].push_back({fault, times});
}

void AccountService::DisarmApiFaults()
{
    std::lock_guard<std::mutex> guard(mutex_);
    apiFaults_.clear();
}

// Looks first at the faults of this name, then at kEveryRequest, then asks the chooser. The
// chooser is called with mutex_ held, so it must not call a locking method of this service.
bool AccountService::TakeApiFault(const std::string& name, ApiFault& fault)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = apiFaults_.find(name);
    if (found == apiFaults_.end() || found->second.empty())
        found = apiFaults_.find(kEveryRequest);
    if (found == apiFaults_.end() || found->second.empty())
        return faultChooser_ && faultChooser_(name, fault);
    ArmedApiFault& armed = found->second.front();
    fault = armed.What;
    // Armed with times 2, the first take leaves Remaining at 1 and the second erases the entry;
    // times 0 or a negative count still gives the fault once, since the first decrement reaches
    // ≤0.
    if (armed.Remaining != kAlways && --armed.Remaining <= 0)
        found->second.erase(found->second.begin());
    return true;
}

void AccountService::SetApiFaultChooser(ApiFaultChooser chooser)
{
    std::lock_guard<std::mutex> guard(mutex_);
    faultChooser_ = std::move(chooser);
}

// On a fresh service, InstID 0 gets 77 and an unknown 500 gets 78, while a later 77 is echoed. The
// NetBIOS name is overwritten on each call.
uint32_t AccountService::IssueOrEcho(uint32_t instId, const std::string& netBiosName)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (instId == 0 || issued_.find(instId) == issued_.end())
        instId = nextInstId_++;
    issued_[instId] = netBiosName;
    return instId;
}

std::string AccountService::CheckInstID(const FormFields& fields)
{
    uint32_t instId = IssueOrEcho(Number(fields, "InstID"), FieldValue(fields, "NetBIOSName"));
    // The lock is taken again only after IssueOrEcho has released its own, since std::mutex is not
    // recursive.
    std::lock_guard<std::mutex> guard(mutex_);
    return "<handshake>1</handshake>" + Element("inst-id", std::to_string(instId)) +
           Element("newest-version", std::to_string(newestVersion_));
}

// Same values as CheckInstID, in the other order and without a handshake.
std::string AccountService::GetNewestVersion(const FormFields& fields)
{
    uint32_t instId = IssueOrEcho(Number(fields, "InstID"), FieldValue(fields, "NetBIOSName"));
    std::lock_guard<std::mutex> guard(mutex_);
    return Element("newest-version", std::to_string(newestVersion_)) + Element("inst-id", std::to_string(instId));
}

// The password is compared exactly; only the login goes through HasAlias's folding.
std::string AccountService::Login(const FormFields& fields)
{
    Account account;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const Account* found = FindByLogin(FieldValue(fields, "Username"));
        if (found == nullptr || found->Password != FieldValue(fields, "Pass"))
            return kWrongLogin;
        // The copy lets the lock be dropped for IssueOrEcho; a silent refusal returns before an id
        // is issued.
        account = *found;
        if (loginRefusedSilently_)
            return "<resno>1</resno><result>OK</result><UserLoginOK>0</UserLoginOK>";
    }
    uint32_t instId = IssueOrEcho(Number(fields, "InstID"), FieldValue(fields, "NetBIOSName"));
    std::lock_guard<std::mutex> guard(mutex_);
    std::string organizer = std::to_string(account.MainOrganizer);
    std::string body = "<resno>1</resno><result>OK</result><UserLoginOK>1</UserLoginOK>";
    auto add = [&](const std::string& key, const std::string& value) {
        if (omittedKeys_.count(key) == 0)
            body += Element(key, value);
    };
    add("UsernameEmail", account.Email);
    add("UserID", std::to_string(account.UserID));
    add("Username", account.UserName);
    add("Email", account.Email);
    add("user-organizer-id", organizer);
    add("OrganizerID", organizer);
    add("LastPimUpdateTime", "0");
    add("UsersOrganizersRecalc", "1");
    add("UsersOrganizersLastRecalc", "1");
    // MainOrganizer 42 gives "42,1,1;"; 0 gives an empty element.
    add("UsersOrganizers", account.MainOrganizer != 0 ? organizer + ",1,1;" : "");
    add("InContactsGroups", "");
    add("InContactsLists", "");
    add("newest-version", std::to_string(newestVersion_));
    // AccountBlock takes no lock itself, so here it reads omittedKeys_ and syncInterval_ under the
    // lock already held.
    body += AccountBlock(account, instId, true);
    return body + syncBlock_;
}

// Keys come in a fixed order and omitted keys are skipped. The message keys appear only when
// Message.ID is non-zero, the counters only for an Operator, and "inst-id" only when withInstId is
// set.
std::string AccountService::AccountBlock(const Account& account, uint32_t instId, bool withInstId) const
{
    std::string block;
    auto add = [&](const std::string& key, const std::string& value) {
        if (omittedKeys_.count(key) == 0)
            block += Element(key, value);
    };
    add("AccountType", "1");
    add("Deactivated", std::to_string(account.Deactivated));
    add("Deleted", std::to_string(account.Deleted));
    add("UsernamePath", account.UserName);
    add("FirstName", account.FirstName);
    add("MiddleName", account.MiddleName);
    add("LastName", account.LastName);
    add("VirtualAccount", "0");
    add("EmailAuthTime", "0");
    add("secondaryEmail", "");
    add("secondaryEmailAuthTime", "0");
    add("tertiaryEmail", "");
    add("tertiaryEmailAuthTime", "0");
    add("ProfilePicture", std::to_string(account.ProfilePicture));
    if (account.Message.ID != 0) {
        add("msgsforusers-id", std::to_string(account.Message.ID));
        add("msgsforusers-title", account.Message.Title);
        add("msgsforusers-text", account.Message.Text);
        add("msgsforusers-url", account.Message.Url);
        add("msgsforusers-type", std::to_string(account.Message.Type));
    }
    add("sync-interval", std::to_string(syncInterval_));
    add("Settings", account.Settings);
    add("userCanChangeEmail", "1");
    add("enableSecondaryEmail", "0");
    add("enableTertiaryEmail", "0");
    add("SendExtendedStats", "0");
    if (account.Operator) {
        for (const char* key :
             {"UsersTodayCount", "APILoginsTodayCount", "PimUpdatesTodayCount", "UsersTodayCreatedCount", "Users24",
              "APILogins24", "PimUpdates24", "Created24", "Users31", "APILogins31", "PimUpdates31", "Created31"})
            add(key, "1");
    }
    if (withInstId)
        add("inst-id", std::to_string(instId));
    return block;
}

// The caller must hold mutex_. The pointer leads into accounts_ and is used only while that lock
// is held, since AddAccount may reallocate the vector.
const Account* AccountService::FindByLogin(const std::string& login) const
{
    for (const Account& account : accounts_) {
        if (account.HasAlias(login))
            return &account;
    }
    return nullptr;
}

} // namespace test_service
