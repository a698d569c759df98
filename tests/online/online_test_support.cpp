/*
 * Shared support for the online tests. A global test environment fixes the time zone, initialises
 * the transport and constructs the program's globals once, before any test starts a thread.
 * Password-form helpers let the log scans find a password in any encoding it could take.
 * ScopedProxySettings sets proxy settings for one scope. ServiceTest starts the test service and
 * turns its violations into failures, and DeadPort finds a loopback port that refuses connections.
 */
#include "tests/online/online_test_support.h"

#include "foundation/globals.h"
#include "foundation/setup.h"
#include "platform/core/codepage.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace online_test {

namespace {

// libcurl and the program's globals, before any test starts a thread.
class OnlineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The third argument 1 overwrites any TZ already set, so times come out the same on every
        // machine.
        setenv("TZ", "Europe/Prague", 1);
        InitTransport();
        // Globals already built are left alone.
        if (!GlobalsConstructed()) {
            ASSERT_TRUE(ConstructGlobals());
        }
    }
};

// Registered during static initialisation, so it runs before the first test; the test framework
// takes ownership of the object.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new OnlineEnvironment);

} // namespace

namespace {

// Unreserved characters pass through, a space becomes `space`, and every other byte becomes '%'
// and two digits from `digits`; e.g. "b&b %2" with "+" and upper case gives "b%26b+%252".
std::string PercentEncoded(const std::string& bytes, const char* space, const char* digits)
{
    std::string out;
    for (unsigned char byte : bytes) {
        if (std::isalnum(byte) || byte == '-' || byte == '_' || byte == '.' || byte == '~') {
            out += static_cast<char>(byte);
        } else if (byte == ' ') {
            out += space;
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

// Only &, <, > and " are escaped; every other character, the apostrophe included, is copied.
std::string EntityEscaped(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

} // namespace

std::vector<std::string> PasswordForms(const std::string& cp1250)
{
    const std::string utf8 = plat::Cp1250ToUtf8(cp1250);
    // Four plain forms, then 2 byte forms × 2 space forms × 2 hex cases = 8 percent-encoded ones,
    // 12 in all.
    std::vector<std::string> forms{cp1250, utf8, EntityEscaped(cp1250), EntityEscaped(utf8)};
    for (const std::string& bytes : {cp1250, utf8})
        for (const char* space : {"+", "%20"})
            for (const char* digits : {"0123456789ABCDEF", "0123456789abcdef"})
                forms.push_back(PercentEncoded(bytes, space, digits));
    return forms;
}

std::string FindPasswordForm(const std::string& text, const std::string& cp1250)
{
    // Returns at the first match, so the order of PasswordForms decides which form is reported.
    for (const std::string& form : PasswordForms(cp1250))
        if (text.find(form) != std::string::npos)
            return form;
    return "";
}

ScopedProxySettings::ScopedProxySettings(bool use, const std::string& host, const std::string& port, bool auth,
                                         const std::string& user, const std::string& pass)
{
    Setup.SetValue("Proxy_Pouzivat", use ? 1 : 0, TNSetupItem::kBool);
    Setup.SetString("Proxy_Host", host.c_str(), TNSetupItem::kText8);
    Setup.SetString("Proxy_Port", port.c_str(), TNSetupItem::kText8);
    Setup.SetValue("Proxy_Overovat", auth ? 1 : 0, TNSetupItem::kBool);
    Setup.SetString("Proxy_User", user.c_str(), TNSetupItem::kText8);
    Setup.SetString("Proxy_Pass", pass.c_str(), TNSetupItem::kText8);
}

// The flags go back to 0 and the strings are removed; values set before the scope are not
// restored.
ScopedProxySettings::~ScopedProxySettings()
{
    Setup.SetValue("Proxy_Pouzivat", 0, TNSetupItem::kBool);
    Setup.SetValue("Proxy_Overovat", 0, TNSetupItem::kBool);
    for (const char* key : {"Proxy_Host", "Proxy_Port", "Proxy_User", "Proxy_Pass"})
        Setup.Remove(key);
}

void ServiceTest::SetUp()
{
    ASSERT_TRUE(service_.Start());
}

void ServiceTest::TearDown()
{
    service_.Stop();
    // Violations are read after Stop, and each becomes a non-fatal failure, so the remaining
    // teardown still runs.
    for (const test_service::Violation& violation : service_.Violations())
        ADD_FAILURE() << "violation " << violation.Kind << " at " << violation.Path << " key " << violation.Key << " "
                      << violation.Detail;
}

uint16_t DeadPort()
{
    // A port that was just free; nothing listens on it.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 from the zeroed address lets the kernel pick a free port, which getsockname then
    // reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // Closing frees the port, so connections to it are refused until something else binds it.
    close(probe);
    return ntohs(address.sin_port);
}

} // namespace online_test
