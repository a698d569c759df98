/*
 * Tests TNDownload's POST and GET against the loopback test service: the headers it sends, how far
 * a Referer goes, which redirects it follows, how failures and stalls end, cancelling, saving to a
 * folder, connection reuse and SplitUrl. DownloadTest routes /api to Echo, so a test can compare
 * the answer with what it sent; derived fixtures add routes, faults or a scratch folder. The
 * getaddrinfo defined here takes every name lookup in the process: lookups of kHangingHost block
 * on the shared hangingLookup state, and the test that uses it must release that state before it
 * ends.
 */
#include "online/download.h"
#include "platform/testing/hang_bound.h"
#include "tests/foundation/log_capture.h"
#include "tests/online/online_test_support.h"
#include "tests/support/files.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <netdb.h>

using online_test::ServiceTest;
using test_service::Fault;
using test_service::FindHeader;
using test_service::HasHeader;
using test_service::Request;
using test_service::Response;

namespace {

// The name lookup of kHangingHost blocks until released, as a resolver that
// gets no answer does; every other lookup is the system's.
constexpr const char* kHangingHost = "hanging-lookup.invalid";
// State shared under the mutex by the interposed lookup and the test. started is set once the
// lookup of kHangingHost is entered, released is set by the test to let it return, and ended is
// set as it returns, so the test can tell whether Post came back before the lookup did.
struct HangingLookup {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
    bool ended = false;
};
// The flags are never reset: a second lookup of kHangingHost in the same process would find
// released already true and return at once.
HangingLookup hangingLookup;

} // namespace

// Defined with C linkage in the test binary, it comes before the C library's definition, so every
// lookup in the process, the download's included, passes through here.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result)
{
    using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    // RTLD_NEXT finds the next definition after this one, the system's. It is resolved once, on
    // the first call.
    static const auto system = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    // A null node and every other name go straight to the system lookup, untouched.
    if (node == nullptr || std::strcmp(node, kHangingHost) != 0)
        return system(node, service, hints, result);
    std::unique_lock<std::mutex> lock(hangingLookup.mutex);
    // Tells the canceller thread that the lookup is now blocked.
    hangingLookup.started = true;
    hangingLookup.changed.notify_all();
    // The bound only ends a test whose call never lets go.
    hangingLookup.changed.wait_for(lock, std::chrono::milliseconds(plat::testing::kHangMs),
                                   [] { return hangingLookup.released; });
    // Set whether the test released the lookup or the hang bound ran out; EAI_AGAIN is the
    // temporary failure a resolver gives when it gets no answer.
    hangingLookup.ended = true;
    return EAI_AGAIN;
}

namespace {

// A form-encoded sign-in body with percent escapes. Echo sends it back after "echo:", so the
// answer can be compared byte for byte.
constexpr const char* kBody = "ApiReq=login&Username=alice%40example%2Etest&Pass=p%26ss+%2B1%9E";

Response Echo(const Request& request)
{
    return Response::Text("echo:" + request.Body);
}

// Elapsed time in fractional seconds, compared below with halves of time-outs.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using testing_support::ReadFile;

class DownloadTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // Every fixture derived from this one starts with /api echoing the request body.
        service_.Route("/api", Echo);
    }
};

} // namespace

TEST_F(DownloadTest, PostSendsTheBodyAndTheHeadersAndReadsTheAnswer)
{
    TNDownload download;
    ASSERT_TRUE(download.Post(Url("/api").c_str(), kBody, false));
    EXPECT_EQ(download.ResultCode, 200);
    // ResultString holds the reason phrase of the status line.
    EXPECT_EQ(download.ResultString.View(), "OK");
    EXPECT_EQ(download.DocumentText.View(), std::string("echo:") + kBody);

    // A second Post on the same object; its request is the one whose Referer is checked last.
    ASSERT_TRUE(download.Post(Url("/api").c_str(), kBody, false));
    auto requests = service_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& first = requests[0];
    EXPECT_EQ(first.Method, "POST");
    EXPECT_EQ(first.Body, kBody);
    EXPECT_EQ(FindHeader(first.Headers, "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(FindHeader(first.Headers, "Accept"), "text/html, application/xhtml+xml, */*");
    EXPECT_EQ(FindHeader(first.Headers, "Accept-Language"), "cs-CZ,cs;q=0.9,en;q=0.8");
    EXPECT_EQ(FindHeader(first.Headers, "User-Agent"),
              "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)");
    // The first request sends a Referer header with an empty value, not no header at all.
    EXPECT_TRUE(HasHeader(first.Headers, "Referer"));
    EXPECT_EQ(FindHeader(first.Headers, "Referer"), "");
    EXPECT_FALSE(HasHeader(first.Headers, "Expect"));
    // The second request names the host and port of the first URL as its Referer.
    EXPECT_EQ(FindHeader(requests[1].Headers, "Referer"), "127.0.0.1:" + std::to_string(service_.Port()));
}

TEST_F(DownloadTest, RefererIsSentUpTo2048Characters)
{
    // 2048 characters is the longest Referer that is sent. At 2049 the header is left out, and the
    // Post still succeeds.
    for (size_t length : {2048u, 2049u}) {
        TNDownload download;
        download.Referer.Set(std::string(length, 'r'));
        ASSERT_TRUE(download.Post(Url("/api").c_str(), "a=1", false));
        EXPECT_EQ(HasHeader(service_.Requests().back().Headers, "Referer"), length == 2048) << length;
    }
}

TEST_F(DownloadTest, LargeBodyGoesOutWithoutExpect)
{
    // Two megabytes may take longer than the short time-outs on a loaded
    // machine under the sanitizer; what is checked is the header.
    online_test::ScopedTransportConfig config(online_test::PatientTimeouts());
    // "Data=" plus 2,000,000 bytes is a body large enough that an Expect header could come into
    // play; the whole body must arrive unchanged.
    std::string body = "Data=" + std::string(2000000, 'x');
    TNDownload download;
    ASSERT_TRUE(download.Post(Url("/api").c_str(), body.c_str(), false));
    EXPECT_EQ(test_service::FindHeader(service_.Requests().back().Headers, "Expect"), "");
    EXPECT_EQ(service_.Requests().back().Body, body);
}

// --- Redirects -------------------------------------------------------------

struct RedirectCase {
    // Case name, also used as the generated test name.
    const char* name;
    // Armed on /dir/a; empty for none.
    const char* location;
    // Sends the header as "location" instead of "Location".
    bool lowerCaseHeader;
    bool expectedResult;
    int expectedCode;
    // Target of the last request the service saw, which shows whether the redirect was followed.
    const char* expectedPath;
    friend void PrintTo(const RedirectCase& c, std::ostream* out) { *out << c.name; }
};

class RedirectTest : public DownloadTest, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectTest, FollowsOrAnswers)
{
    const RedirectCase& c = GetParam();
    service_.Route("/dir/b", [](const Request& request) { return Response::Text("b:" + request.Body); });
    service_.Route("/b", [](const Request& request) { return Response::Text("root-b:" + request.Body); });
    // Captures the case by reference; GetParam's reference stays valid for the whole test.
    service_.Route("/dir/a", [&c](const Request&) {
        Response moved = Response::Text("moved", 302);
        if (c.location != nullptr)
            moved.Headers.emplace_back(c.lowerCaseHeader ? "location" : "Location", c.location);
        return moved;
    });

    TNDownload download;
    EXPECT_EQ(download.Post(Url("/dir/a").c_str(), "x=1", false), c.expectedResult);
    EXPECT_EQ(download.ResultCode, c.expectedCode);
    auto requests = service_.Requests();
    EXPECT_EQ(requests.back().Target, c.expectedPath);
    EXPECT_EQ(requests.back().Body, "x=1");
    EXPECT_EQ(requests.back().Method, "POST");
}

// "/b" is followed to the root route, and "b" resolves against /dir/a to /dir/b. With no Location,
// or with the lower-case header name, the 302 itself is the answer and Post still returns true. A
// followed redirect stays a POST with the same body.
INSTANTIATE_TEST_SUITE_P(Cases, RedirectTest,
                         ::testing::Values(RedirectCase{"AbsolutePath", "/b", false, true, 200, "/b"},
                                           RedirectCase{"RelativePath", "b", false, true, 200, "/dir/b"},
                                           RedirectCase{"NoLocation", nullptr, false, true, 302, "/dir/a"},
                                           RedirectCase{"LowerCaseLocation", "/b", true, true, 302, "/dir/a"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, RedirectAnswerKeepsItsBodyWhenNotFollowed)
{
    // A 302 without a Location is not followed, and its body becomes the document.
    service_.ArmFault("/api", Fault::WithStatus(302, "moved body"));
    TNDownload download;
    ASSERT_TRUE(download.Post(Url("/api").c_str(), "x=1", false));
    EXPECT_EQ(download.DocumentText.View(), "moved body");
}

TEST_F(DownloadTest, LogsEachLegOfARedirectWithoutThePassword)
{
    service_.ArmFault("/old", Fault::Redirect(302, "/api"));
    testing_support::LogCapture log;
    TNDownload download;
    ASSERT_TRUE(download.Post(Url("/old").c_str(), "ApiReq=x&Pass=secret", false));
    std::string text = log.Text();
    EXPECT_EQ(text.find("secret"), std::string::npos);
    std::vector<std::string> expected = {
        "[TNDownload::Post][BEGIN] " + Url("/old"),    "[TNDownload::Post] ResultCode = 302",
        "[TNDownload::Post][REDIRECT] " + Url("/api"), "[TNDownload::Post][BEGIN] " + Url("/api"),
        "[TNDownload::Post] ResultCode = 200",         "[TNDownload::Post][END]"};
    // Each expected line is searched for from where the previous one was found, so the lines must
    // appear in this order.
    size_t at = 0;
    for (const std::string& line : expected) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
    }
}

TEST_F(DownloadTest, RedirectLoopEndsAfterFiveRedirects)
{
    // Every request to /loop answers 302 to itself.
    service_.ArmFault("/loop", Fault::Redirect(302, "/loop"), test_service::kAlways);
    TNDownload download;
    EXPECT_FALSE(download.Post(Url("/loop").c_str(), "x=1", false));
    EXPECT_EQ(download.ResultCode, 302);
    // The first request plus five followed redirects make six. At the sixth 302, Post stops and
    // returns false, keeping 302 as ResultCode.
    EXPECT_EQ(service_.Requests().size(), 6u);
}

TEST_F(DownloadTest, PostFollowsOnlyToTheSameOriginButGetFollowsAnywhere)
{
    test_service::TestService other;
    ASSERT_TRUE(other.Start());
    other.Route("/elsewhere", Echo);
    std::string elsewhere = other.BaseUrl() + "/elsewhere";
    // Armed for two requests: one for the Post, one for the Get.
    service_.ArmFault("/api", Fault::Redirect(307, elsewhere), 2);

    TNDownload post;
    // A POST is not followed to another origin, so the body with Pass never reaches the other
    // service; Post returns false with the 307.
    EXPECT_FALSE(post.Post(Url("/api").c_str(), "Pass=secret", false));
    EXPECT_EQ(post.ResultCode, 307);
    EXPECT_TRUE(other.Requests().empty());

    TNDownload get;
    // A GET follows the same redirect to the other origin and is sent there as a GET.
    EXPECT_TRUE(get.Get(Url("/api").c_str(), false));
    EXPECT_EQ(get.ResultCode, 200);
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(other.Requests()[0].Method, "GET");
}

TEST_F(DownloadTest, CookieOfARedirectGoesToTheFollowUpOnly)
{
    service_.Route("/login", [](const Request&) {
        Response moved = Response::Text("", 302);
        moved.Headers.emplace_back("Set-Cookie", "session=abc; Path=/");
        moved.Headers.emplace_back("Location", "/api");
        return moved;
    });
    TNDownload download;
    ASSERT_TRUE(download.Post(Url("/login").c_str(), "x=1", false));
    // The cookie set by the 302 goes with the follow-up request to /api.
    EXPECT_EQ(FindHeader(service_.Requests().back().Headers, "Cookie"), "session=abc");

    TNDownload fresh;
    // A new TNDownload sends no cookie, so a cookie lasts only within the object that received it.
    ASSERT_TRUE(fresh.Post(Url("/api").c_str(), "x=1", false));
    EXPECT_FALSE(HasHeader(service_.Requests().back().Headers, "Cookie"));
}

// --- Failures ----------------------------------------------------------------

TEST_F(DownloadTest, RefusedConnectionFailsWithCodeZero)
{
    TNDownload download;
    download.DocumentText.Set("before");
    // DeadPort gives a port where the connection is refused.
    std::string url = "http://127.0.0.1:" + std::to_string(online_test::DeadPort()) + "/api";
    EXPECT_FALSE(download.Post(url.c_str(), "x=1", false));
    EXPECT_EQ(download.ResultCode, 0);
    EXPECT_FALSE(download.ResultString.IsEmpty());
    // A failed call leaves the earlier document as it was.
    EXPECT_EQ(download.DocumentText.View(), "before");
}

struct FaultCase {
    const char* name;
    Fault fault;
    bool expectedResult;
    // -1 means ResultCode is not checked.
    int expectedCode;
    // The stalls end by the short time-outs: that they do is what is tested.
    // The others end by the service, which a busy machine may keep longer
    // than a short time-out.
    bool endsByTimeOut;
    friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class FaultTest : public DownloadTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, EndsWithinTheTimeOut)
{
    const FaultCase& c = GetParam();
    // Stalls run under short time-outs, because their ending by time-out is what is tested. The
    // others run under patient ones, since the service ends them itself.
    online_test::ScopedTransportConfig timeouts(c.endsByTimeOut ? online_test::ShortTimeouts()
                                                                : online_test::PatientTimeouts());
    service_.ArmFault("/api", c.fault);
    TNDownload download;
    // An echo of 125 bytes: two minutes at a byte a second.
    const std::string body = "x=" + std::string(118, '1');
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(download.Post(Url("/api").c_str(), body.c_str(), false), c.expectedResult);
    // The call ends at once or by the short time-outs set here. What is ruled
    // out is a wait for the service: the stall has no end, the slow body takes
    // two minutes, and the program's own time-outs allow a minute without a
    // byte. Half that minute tells them apart however busy the machine is.
    EXPECT_LT(SecondsSince(start), TNTransportConfig().LowSpeedSeconds / 2.0);
    if (c.expectedCode >= 0) {
        EXPECT_EQ(download.ResultCode, c.expectedCode);
    }
}

// A 500 is a complete answer, so Post returns true. Stall and Reset end with code 0, and CutBody
// and TooSlowBody fail without a checked code.
INSTANTIATE_TEST_SUITE_P(Cases, FaultTest,
                         ::testing::Values(FaultCase{"Stall", Fault::Stall(0), false, 0, true},
                                           FaultCase{"Reset", Fault::Reset(), false, 0, false},
                                           FaultCase{"ServerError", Fault::WithStatus(500, "oops"), true, 500, false},
                                           FaultCase{"CutBody", Fault::CutBody(3), false, -1, false},
                                           FaultCase{"TooSlowBody", Fault::SlowBody(1), false, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, CancelEndsAStalledCallLongBeforeItsTimeOut)
{
    // Patient time-outs, so that only the cancel can end the call early.
    online_test::ScopedTransportConfig config(online_test::PatientTimeouts());
    service_.ArmFault("/api", Fault::Stall(0));
    // Cancelled once the service holds the request, not before it is sent;
    // the limit only stops a test whose request never arrives.
    std::atomic<bool> cancel{false};
    // Polls every 5 ms until the service holds the request, for at most 60 s, then raises the
    // cancel.
    std::thread canceller([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (service_.Requests().empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel = true;
    });
    TNDownload download;
    auto start = std::chrono::steady_clock::now();
    // The fourth argument is polled as a cancel condition; once it returns true the call gives up
    // and returns false.
    EXPECT_FALSE(download.Post(Url("/api").c_str(), "x=1", false, [&] { return cancel.load(); }));
    canceller.join();
    // One request: the cancel ended the call after it was sent and did not lead to a retry.
    EXPECT_EQ(service_.Requests().size(), 1u);
    // Without the cancel the call waits for its time-out: half of it rules
    // that wait out.
    EXPECT_LT(SecondsSince(start), online_test::kPatientTimeoutMs / 2000.0);
}

// A network without a name server: the lookup never answers, and the cancel
// (a log-out, the exit) ends the call without waiting for it.
TEST_F(DownloadTest, CancelEndsACallWhoseNameLookupHangs)
{
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::unique_lock<std::mutex> lock(hangingLookup.mutex);
        // Waits until the lookup is blocked, or kHangMs at most, so the cancel comes while the
        // call waits on the name.
        hangingLookup.changed.wait_for(lock, std::chrono::milliseconds(plat::testing::kHangMs),
                                       [] { return hangingLookup.started; });
        cancel = true;
    });
    TNDownload download;
    EXPECT_FALSE(download.Post((std::string("http://") + kHangingHost + "/api").c_str(), "x=1", false,
                               [&] { return cancel.load(); }));
    canceller.join();
    std::lock_guard<std::mutex> lock(hangingLookup.mutex);
    EXPECT_TRUE(hangingLookup.started);
    // ended still false means Post returned while the lookup was still blocked.
    EXPECT_FALSE(hangingLookup.ended) << "the call waited for the lookup";
    // Released under the lock, so the blocked lookup returns and its thread can finish before the
    // process goes on.
    hangingLookup.released = true;
    hangingLookup.changed.notify_all();
}

// --- Saving ------------------------------------------------------------------

class SaveTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        // A scratch folder is a precondition; without one, folder_ would point nowhere usable.
        ASSERT_FALSE(scratch_.Path().empty());
        // Not made yet: the download makes it.
        folder_ = scratch_.File("save");
    }
    size_t FilesInFolder() const
    {
        // A folder never made counts as holding no files.
        if (!std::filesystem::exists(folder_))
            return 0;
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder_), {}));
    }

    testing_support::ScratchFolder scratch_;
    std::filesystem::path folder_;
};

TEST_F(SaveTest, SavesTheWholeBodyOfA2xxAnswer)
{
    // 12 bytes with a NUL at offset 6. DocumentText's view ends at "GIF89a", while DocumentBytes
    // and the saved file hold all 12.
    const std::string picture("GIF89a\0\x01\x02rest", 12);
    service_.Route("/p.gif", [&](const Request&) { return Response::Text(picture); });
    TNDownload download;
    ASSERT_TRUE(download.Get(Url("/p.gif").c_str(), true, folder_.c_str(), "p.gif"));
    EXPECT_EQ(download.DocumentText.View(), "GIF89a");
    EXPECT_EQ(download.DocumentBytes(), picture);
    EXPECT_EQ(ReadFile((folder_ / "p.gif").string()), picture);
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(SaveTest, WritesNoFileForAnErrorPageOrACutDownload)
{
    service_.Route("/p.gif", [](const Request&) { return Response::Text("picture bytes"); });
    service_.ArmFault("/p.gif", Fault::WithStatus(404, "not here"));
    TNDownload download;
    // An error page is still an answer, so Get returns true, but nothing is saved.
    EXPECT_TRUE(download.Get(Url("/p.gif").c_str(), true, folder_.c_str(), "p.gif"));
    EXPECT_EQ(download.ResultCode, 404);

    service_.ArmFault("/p.gif", Fault::CutBody(4));
    // A cut body fails, and no partial file is left behind.
    EXPECT_FALSE(download.Get(Url("/p.gif").c_str(), true, folder_.c_str(), "p.gif"));
    EXPECT_EQ(FilesInFolder(), 0u);
}

// --- Connection reuse --------------------------------------------------------

TEST_F(DownloadTest, SequentialPostsOfOneThreadShareOneConnection)
{
    // Each iteration makes a new TNDownload, yet twenty posts on one thread use one connection, so
    // reuse goes with the thread, not the object.
    auto postTwenty = [&] {
        for (int i = 0; i < 20; ++i) {
            TNDownload download;
            EXPECT_TRUE(download.Post(Url("/api").c_str(), "x=1", false));
        }
    };
    std::thread first(postTwenty);
    first.join();
    EXPECT_EQ(service_.ConnectionCount(), 1);

    std::thread second(postTwenty);
    std::thread third(postTwenty);
    second.join();
    third.join();
    // The two new threads each open their own connection, and the count rises from 1 to 3.
    EXPECT_EQ(service_.ConnectionCount(), 3);
}

// --- SplitUrl ------------------------------------------------------------------

TEST(TNDownloadSplitUrl, TakesHostAndExtensionOfPlainHttpUrls)
{
    // Host is preset to "before", so a URL that leaves Host unset, as the https one does, shows
    // that value.
    struct Case {
        const char* url;
        const char* host;
        const char* ext;
    } cases[] = {
        {"http://example.test/api/index.php?ApiCall=1&x=a.b", "example.test", "php"},
        {"http://example.test/pictures/file.htm", "example.test", ""},
        {"https://secure.test/index.php?x=1", "before", "htm"},
        {"http://127.0.0.1:8080/index.php", "127.0.0.1:8080", ""},
        {"http://host.test?q=a.b", "host.test", "htm"},
        {"http://host.test", "host.test", "htm"},
        {"http://host.test/a", "host.test", "htm"},
        {"http://host.test/a.b.jpg?", "host.test", "jpg"},
    };
    for (const Case& c : cases) {
        TNDownload download;
        download.Host.Set("before");
        download.SplitUrl(c.url);
        EXPECT_EQ(download.Host.View(), c.host) << c.url;
        EXPECT_EQ(download.DocumentExt.View(), c.ext) << c.url;
    }
}
