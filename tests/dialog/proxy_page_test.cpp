// The proxy page: its inputs' enabling, the proxy the environment names,
// the settings kept only on OK, and the connection test through the typed
// proxy against the in-process service.

#include "dialog/account_pages.h"
#include "foundation/app_info.h"
#include "foundation/dirs.h"
#include "foundation/setup.h"
#include "platform/gui/button.h"
#include "platform/gui/check_box.h"
#include "platform/gui/edit.h"
#include "platform/gui/label.h"
#include "tests/dialog/account_pages_fixture.h"
#include "tests/mainwindow/online_seams.h"

#include <cstdlib>

namespace shell_test {
namespace {

// Tests the proxy page of the account dialog: how its inputs are enabled, how the proxy is taken
// from the environment, that settings are stored only on OK, and the connection test sent directly
// or through a second in-process service acting as a proxy. SetUp removes each variable listed
// here from the environment, keeps the old values in saved_ and empties the stored proxy settings;
// TearDown reverses this, so the tests neither see nor leak the machine's proxy. OnPage opens the
// page and runs a callback without saving, and Stored flattens the six settings so one comparison
// proves nothing was written. Both spellings are listed because the upper-case row relies on the
// lower-case one being absent.
const char* const kProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "http_proxy",
                                       "HTTP_PROXY",  "all_proxy",   "ALL_PROXY"};

class ProxyPageTest : public AccountPagesTest {
protected:
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        // Each value is read before it is unset; a variable missing from the environment is not
        // recorded, so TearDown will not create it.
        for (const char* name : kProxyVariables) {
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
            unsetenv(name);
        }
        // Use and auth off, and host, port, user and password empty: the state that Stored reports
        // as "0|||0||".
        SetProxySettings(false, "", "", false, "", "");
    }

    void TearDown() override
    {
        // Everything is unset first, so a variable set by a test but absent before is removed;
        // only the recorded values are then written back, overwriting.
        for (const char* name : kProxyVariables)
            unsetenv(name);
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
        SetProxySettings(false, "", "", false, "", "");
        // Clears the settings-file path that the OK test points into the test home.
        Dirs.UsersSetupFile.Set("");
        AccountPagesTest::TearDown();
    }

    // Opens the page, runs `during`, and closes without saving.
    void OnPage(const std::function<void(TfrmUnidlgDLMR1&, TNProxyPage&)>& during)
    {
        // No save button is pressed here, so settings stay untouched unless the callback clicks
        // one itself.
        Open("Proxy", [&](TfrmUnidlgDLMR1& dialog) { during(dialog, *dialog.proxyPage); });
    }

    // The stored settings as one line.
    static std::string Stored()
    {
        // Order is use|host|port|auth|user|pass, with the booleans as 0 or 1.
        return std::to_string(::Setup.GetBool("Proxy_Pouzivat")) + "|" +
               std::string(::Setup.GetString("Proxy_Host").View()) + "|" +
               std::string(::Setup.GetString("Proxy_Port").View()) + "|" +
               std::to_string(::Setup.GetBool("Proxy_Overovat")) + "|" +
               std::string(::Setup.GetString("Proxy_User").View()) + "|" +
               std::string(::Setup.GetString("Proxy_Pass").View());
    }

    // Environment proxy variables present at SetUp, as name and value, restored in TearDown.
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ProxyPageTest, UseAndAuthEnableTheirInputs)
{
    struct Row {
        bool use;
        bool auth;
        bool hostEnabled;
        bool userEnabled;
    };
    // Host, port and the auth box follow the use box alone; user, password and the password label
    // need both boxes, so the second row (auth ticked, use off) still leaves the user edit
    // disabled.
    const Row rows[] = {{false, false, false, false},
                        {false, true, false, false},
                        {true, false, true, false},
                        {true, true, true, true}};
    OnPage([&](TfrmUnidlgDLMR1& dialog, TNProxyPage& page) {
        EXPECT_EQ(dialog.ActiveControl(), page.checkPouzivatProxy);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.use) + std::to_string(row.auth));
            page.checkPouzivatProxy->SetChecked(row.use);
            page.checkPouzivatOvereniProxy->SetChecked(row.auth);
            // The click handler is called by hand after both boxes are set, so each row's enabling
            // is recomputed from its own pair.
            dialog.checkPouzivatProxyClick();
            EXPECT_EQ(page.editProxyHost->Enabled(), row.hostEnabled);
            EXPECT_EQ(page.editProxyPort->Enabled(), row.hostEnabled);
            EXPECT_EQ(page.checkPouzivatOvereniProxy->Enabled(), row.hostEnabled);
            EXPECT_EQ(page.editProxyUser->Enabled(), row.userEnabled);
            EXPECT_EQ(page.editProxyPass->Enabled(), row.userEnabled);
            EXPECT_EQ(page.labelProxyPass->Enabled(), row.userEnabled);
        }
    });
}

TEST_F(ProxyPageTest, TakesTheProxyTheEnvironmentNames)
{
    struct Row {
        const char* name;
        const char* variable;
        const char* value;
        bool use;
        const char* host;
        const char* port;
        const char* caption;
        bool portFocused;
    };
    // Each row sets at most one variable. The port is taken after the last colon, so "a:b:8080"
    // gives host "a:b", and a bracketed IPv6 host keeps its brackets; a scheme, user info and
    // trailing path are dropped. With no port the port edit stays empty and takes focus; a value
    // with no host leaves use unticked; each of success, error and nothing set has its own
    // caption.
    const Row rows[] = {
        {"host and port", "https_proxy", "proxy.example:8080", true, "proxy.example", "8080", "Hotovo", false},
        {"several colons", "http_proxy", "a:b:8080", true, "a:b", "8080", "Hotovo", false},
        {"a bracketed IPv6 host", "https_proxy", "[::1]:3128", true, "[::1]", "3128", "Hotovo", false},
        {"scheme, user and path", "all_proxy", "http://user:pw@h.example:3128/", true, "h.example", "3128", "Hotovo",
         false},
        {"no port", "https_proxy", "proxy.example", true, "proxy.example", "", "Hotovo", true},
        {"no host", "https_proxy", "http://", false, "", "", "Chyba", false},
        {"nothing set", nullptr, nullptr, false, "", "", "Nenastaveno", false},
        {"upper case only", "HTTPS_PROXY", "big.example:81", true, "big.example", "81", "Hotovo", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All variables are cleared per row so one row's variable cannot be picked up by the next.
        for (const char* name : kProxyVariables)
            unsetenv(name);
        if (row.variable != nullptr)
            setenv(row.variable, row.value, 1);
        boxes_->boxes.clear();
        OnPage([&](TfrmUnidlgDLMR1& dialog, TNProxyPage& page) {
            // Auth is ticked beforehand; whenever the environment yields a proxy, auth must end
            // unticked.
            page.checkPouzivatOvereniProxy->SetChecked(true);
            dialog.btnAutoProxyClick();
            EXPECT_EQ(page.checkPouzivatProxy->Checked(), row.use);
            EXPECT_FALSE(page.checkPouzivatOvereniProxy->Checked() && row.use);
            EXPECT_EQ(page.editProxyHost->Text(), row.host);
            EXPECT_EQ(page.editProxyPort->Text(), row.port);
            EXPECT_EQ(dialog.ActiveControl() == page.editProxyPort, row.portFocused);
        });
        ASSERT_EQ(boxes_->boxes.size(), 1u);
        EXPECT_EQ(boxes_->boxes[0].caption, row.caption);
        // The dialog closes without OK, so only the page changed and the stored settings must
        // still be empty.
        EXPECT_EQ(Stored(), "0|||0||") << "nothing is stored before OK";
    }
}

TEST_F(ProxyPageTest, OkStoresTheSixSettingsInTheSettingsFile)
{
    // The settings file lives under the test home so that OK writes to a test-owned path; TearDown
    // resets the path.
    const std::string file = home_.Path() + "setup-proxy.dat";
    Dirs.UsersSetupFile.Set(file.c_str());
    Open("Proxy", [&](TfrmUnidlgDLMR1& dialog) {
        TNProxyPage& page = *dialog.proxyPage;
        page.checkPouzivatProxy->SetChecked(true);
        page.editProxyHost->SetText("proxy.example");
        page.editProxyPort->SetText("3128");
        page.checkPouzivatOvereniProxy->SetChecked(true);
        page.editProxyUser->SetText("jana");
        page.editProxyPass->SetText("tajne-heslo");
        dialog.btnUlozit->Click();
    });
    EXPECT_EQ(Stored(), "1|proxy.example|3128|1|jana|tajne-heslo");
    // A separate TNSetup loaded from the file proves the values reached disk, not only the
    // in-memory settings.
    TNSetup read;
    ASSERT_TRUE(read.Load(Uzivatele, file));
    EXPECT_TRUE(read.GetBool("Proxy_Pouzivat"));
    EXPECT_EQ(std::string(read.GetString("Proxy_Host").View()), "proxy.example");
    EXPECT_EQ(std::string(read.GetString("Proxy_Port").View()), "3128");
    EXPECT_TRUE(read.GetBool("Proxy_Overovat"));
    EXPECT_EQ(std::string(read.GetString("Proxy_User").View()), "jana");
    EXPECT_EQ(std::string(read.GetString("Proxy_Pass").View()), "tajne-heslo");

    // The page shows them again.
    Open("Proxy", [&](TfrmUnidlgDLMR1& dialog) {
        EXPECT_TRUE(dialog.proxyPage->checkPouzivatProxy->Checked());
        EXPECT_EQ(dialog.proxyPage->editProxyPass->Text(), "tajne-heslo");
        // On reopen the password is shown masked, and the enabled user edit shows that enabling is
        // applied from the loaded settings.
        EXPECT_EQ(dialog.proxyPage->editProxyPass->PasswordChar(), '*');
        EXPECT_TRUE(dialog.proxyPage->editProxyUser->Enabled());
    });
}

TEST_F(ProxyPageTest, TheConnectionTestReportsWhatCameBack)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        const char* caption;
        // Waits for the call to be given up at its time-out.
        bool timesOut = false;
    };
    // The default route answers with the expected check string; the same string followed by a line
    // break already counts as an error; a stalled answer and a refused connection to port 1 on
    // loopback also end in the error caption.
    const Row rows[] = {
        {"the check string", [] {}, "Úspěšné spojení"},
        {"the check string and a line break",
         [this] {
             service_.Route("/test.php", [](const test_service::Request&) {
                 return test_service::Response::Text("[ServerCheck:1:]\n");
             });
         },
         "Chyba"},
        {"a stalled answer",
         // Without an end: only the time-out ends the call, however late.
         [this] { service_.ArmFault("/test.php", test_service::Fault::Stall(0)); }, "Chyba", true},
        {"a closed port",
         [] { std::snprintf(App.ServerTestUrl, sizeof(App.ServerTestUrl), "http://127.0.0.1:1/test.php"); }, "Chyba"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Short time-outs only for the stalled row, so its wait stays brief; the other rows get
        // patient ones and are not cut off on a slow machine.
        ScopedTimeouts timeouts(row.timesOut ? ScopedTimeouts::Short : ScopedTimeouts::Patient);
        // Runs before the page opens, changing a service route or the server test address that the
        // test reads.
        row.arrange();
        boxes_->boxes.clear();
        OnPage([&](TfrmUnidlgDLMR1& dialog, TNProxyPage&) { dialog.btnNastaveniProxyClick(); });
        ASSERT_EQ(boxes_->boxes.size(), 1u);
        EXPECT_EQ(boxes_->boxes[0].caption, row.caption);
        // The connection test must never store settings.
        EXPECT_EQ(Stored(), "0|||0||");
    }
}

TEST_F(ProxyPageTest, TheConnectionTestGoesThroughTheTypedProxy)
{
    ScopedTimeouts timeouts;
    test_service::Options options;
    // A second TestService acts as a proxy that requires these credentials.
    options.Proxy = true;
    options.ProxyUser = "jana";
    options.ProxyPass = "tajne-heslo";
    test_service::TestService proxy(options);
    ASSERT_TRUE(proxy.Start());
    struct Row {
        bool auth;
        const char* caption;
    };
    // With auth ticked the request passes the proxy and succeeds; without auth it fails. Both rows
    // still reach the proxy, so its log is checked either way.
    for (const Row& row : {Row{true, "Úspěšné spojení"}, Row{false, "Chyba"}}) {
        SCOPED_TRACE(row.auth);
        boxes_->boxes.clear();
        OnPage([&](TfrmUnidlgDLMR1& dialog, TNProxyPage& page) {
            page.checkPouzivatProxy->SetChecked(true);
            page.editProxyHost->SetText("127.0.0.1");
            page.editProxyPort->SetText(std::to_string(proxy.Port()));
            page.checkPouzivatOvereniProxy->SetChecked(row.auth);
            page.editProxyUser->SetText("jana");
            page.editProxyPass->SetText("tajne-heslo");
            dialog.btnNastaveniProxyClick();
        });
        ASSERT_EQ(boxes_->boxes.size(), 1u);
        EXPECT_EQ(boxes_->boxes[0].caption, row.caption);
        const auto log = proxy.ProxyLog();
        ASSERT_FALSE(log.empty());
        // The proxy must receive the full server address as the request target, the absolute form
        // used for requests through a proxy.
        EXPECT_EQ(log.back().Target, App.ServerTestUrl) << "absolute form";
        // The proxy must receive an Authorization header only when auth is ticked.
        EXPECT_EQ(log.back().Authorization.empty(), !row.auth);
    }
    EXPECT_EQ(Stored(), "0|||0||");
    ExpectNoFormOfPassword("tajne-heslo", "jana");
    proxy.Stop();
}

} // namespace
} // namespace shell_test
