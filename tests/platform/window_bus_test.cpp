/*
 * Tests a message bus between windows and processes. A plat::BusServer registers windows by class
 * name in a "dalmora1/" folder under XDG_RUNTIME_DIR, which holds one "p.<key>.sock" file per
 * process and one "w.<key>.<window>" file per window, while ListBusWindows, SendToClass and
 * SendBusMessage read those files and deliver to the newest stamp first. Peers are either bus_peer
 * child processes, which print "window" lines and then "ready", or in-process servers whose
 * HeadlessMainLoop runs on a LoopThread. Raw sockets send hand-built requests to check the wire
 * format and the drop rules. Each test gets a fresh runtime folder from PrivateEnvironment, so
 * registration files never carry over between tests.
 */
#include "platform/core/bus_client.h"
#include "platform/core/bus_server.h"
#include "platform/core/file.h"
#include "platform/core/headless_loop.h"
#include "platform/core/instance_lock.h"
#include "tests/platform/process_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <future>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using plat::BusSendResult;

// The peer's log shows it as the third field, as in "2 TfrmMainDLMR1 1125 0 0".
constexpr uint32_t kRestore = 1125;

// Sends the restore message to every window of a class. A peer process or
// loop thread may take seconds to answer on a loaded machine, so each send
// waits up to the hang bound: an answer that must come never runs it out.
std::vector<plat::BusDelivery> SendRestore(const std::string& className)
{
    // wParam and lParam are both 0, which is why each restore line in the peer's log ends in "0
    // 0".
    return plat::SendToClass(className, kRestore, 0, 0, testenv::kHangMs);
}

// Runs a loop on its own thread for the lifetime of the object.
class LoopThread {
public:
    // loop_ is declared before thread_, so the reference is bound before the thread starts calling
    // Run.
    explicit LoopThread(plat::MainLoop& loop) : loop_(loop), thread_([this] { loop_.Run(); }) {}
    ~LoopThread()
    {
        // Quit must come first: join alone would block for as long as Run keeps going.
        loop_.Quit();
        thread_.join();
    }
    std::thread::id Id() const { return thread_.get_id(); }

private:
    plat::MainLoop& loop_;
    std::thread thread_;
};

class WindowBus : public testenv::PrivateEnvironment {
protected:
    std::string BusFolder() const { return runtime_ + "dalmora1/"; }

    std::set<std::string> BusEntries() const
    {
        std::set<std::string> names;
        // A missing folder gives an empty set; the '.' test drops "." and "..".
        if (DIR* dir = opendir(BusFolder().c_str())) {
            while (dirent* entry = readdir(dir)) {
                if (entry->d_name[0] != '.')
                    names.insert(entry->d_name);
            }
            closedir(dir);
        }
        return names;
    }

    // Starts bus_peer; the window ids it printed, by its window number.
    std::vector<uint32_t> StartPeer(testenv::Child& peer, std::vector<std::string> args)
    {
        args.insert(args.begin(), testenv::BusPeer());
        // The placeholder at index 0 makes ids[n] the id of the peer's window n, so the size is
        // one more than the window count: "--main 2 --unidlg 2" gives 5. A failed spawn or a
        // missing "ready" returns just {0}, which fails the callers' size checks.
        std::vector<uint32_t> ids{0};
        if (!peer.Spawn(args) || !peer.ReadUntil("ready"))
            return ids;
        // Only lines read up to "ready" are scanned; the id is the field after the last space.
        for (const std::string& line : peer.Lines()) {
            if (line.rfind("window ", 0) == 0)
                ids.push_back(static_cast<uint32_t>(std::stoul(line.substr(line.rfind(' ') + 1))));
        }
        return ids;
    }

    static std::vector<BusSendResult> Outcomes(const std::vector<plat::BusDelivery>& deliveries)
    {
        std::vector<BusSendResult> outcomes;
        for (const plat::BusDelivery& delivery : deliveries)
            outcomes.push_back(delivery.outcome);
        return outcomes;
    }

    static std::vector<uint32_t> Ids(const std::vector<plat::BusWindow>& windows)
    {
        std::vector<uint32_t> ids;
        for (const plat::BusWindow& window : windows)
            ids.push_back(window.window);
        return ids;
    }

    std::string ReadLog(const std::string& path)
    {
        std::string text;
        plat::ReadWholeFile(path, text);
        return text;
    }
};

TEST_F(WindowBus, DeliversMessagesBetweenProcessesTopmostFirst)
{
    testenv::Child peer;
    std::string log = root_ + "messages.log";
    std::vector<uint32_t> ids = StartPeer(peer, {"--main", "2", "--unidlg", "2", "--log", log});
    ASSERT_EQ(ids.size(), 5u);

    std::vector<plat::BusDelivery> mains = SendRestore("TfrmMainDLMR1");
    std::vector<plat::BusDelivery> dialogs = SendRestore("TfrmUnidlgDLMR1");
    ASSERT_EQ(mains.size(), 2u);
    ASSERT_EQ(dialogs.size(), 2u);
    // Windows registered later come first, so the peer's second main window is answered before its
    // first.
    EXPECT_EQ(mains[0].window.window, ids[2]);
    EXPECT_EQ(mains[1].window.window, ids[1]);
    EXPECT_EQ(dialogs[0].window.window, ids[4]);
    EXPECT_EQ(dialogs[1].window.window, ids[3]);
    for (const auto* deliveries : {&mains, &dialogs}) {
        for (const plat::BusDelivery& delivery : *deliveries) {
            EXPECT_EQ(delivery.outcome, BusSendResult::Answered);
            EXPECT_EQ(delivery.result, 1);
            EXPECT_EQ(delivery.window.pid, peer.Pid());
        }
    }

    // Every bit of the parameters arrives.
    int64_t result = 0;
    // The largest msg and wParam and the smallest lParam show in the log's last line, each whole
    // and with its sign.
    EXPECT_EQ(plat::SendBusMessage(mains[1].window, 0xFFFFFFFFu, UINT64_MAX, INT64_MIN, testenv::kHangMs, result),
              BusSendResult::Answered);
    EXPECT_EQ(ReadLog(log), "2 TfrmMainDLMR1 1125 0 0\n"
                            "1 TfrmMainDLMR1 1125 0 0\n"
                            "4 TfrmUnidlgDLMR1 1125 0 0\n"
                            "3 TfrmUnidlgDLMR1 1125 0 0\n"
                            "1 TfrmMainDLMR1 4294967295 18446744073709551615 -9223372036854775808\n");
}

TEST_F(WindowBus, AnswersOnTheLoopThreadInStampOrder)
{
    plat::HeadlessMainLoop loop;
    plat::BusServer server(loop);
    std::atomic<int> calls{0};
    std::thread::id handlerThread;
    // Each handler answers base + msg + wParam + lParam; with the sends of 1, 2 and -3 below that
    // sum is 0, so each result equals its window's base.
    auto handler = [&](int64_t base) {
        return [&, base](uint32_t msg, uint64_t wParam, int64_t lParam) -> std::optional<int64_t> {
            ++calls;
            handlerThread = std::this_thread::get_id();
            return base + msg + static_cast<int64_t>(wParam) + lParam;
        };
    };
    uint32_t a = server.RegisterWindow("TfrmMainDLMR1", handler(100));
    uint32_t b = server.RegisterWindow("TfrmMainDLMR1", handler(200));
    uint32_t other = server.RegisterWindow("TfrmLogDLMR1", handler(300));
    uint32_t c = server.RegisterWindow("TfrmMainDLMR1", handler(400));
    ASSERT_NE(a, 0u);
    ASSERT_NE(other, 0u);
    // Newest first: c, b, a. MoveToTop(a) puts a ahead of both, and an unregistered id such as 999
    // gives false.
    EXPECT_EQ(Ids(plat::ListBusWindows("TfrmMainDLMR1")), (std::vector<uint32_t>{c, b, a}));
    ASSERT_TRUE(server.MoveToTop(a));
    EXPECT_EQ(Ids(plat::ListBusWindows("TfrmMainDLMR1")), (std::vector<uint32_t>{a, c, b}));
    EXPECT_EQ(Ids(plat::ListBusWindows("TfrmLogDLMR1")), std::vector<uint32_t>{other});
    EXPECT_FALSE(server.MoveToTop(999));

    std::vector<plat::BusDelivery> deliveries;
    std::thread::id loopThread;
    {
        LoopThread running(loop);
        loopThread = running.Id();
        deliveries = plat::SendToClass("TfrmMainDLMR1", 1, 2, -3, testenv::kHangMs);
        std::promise<void> unregistered;
        // Posted so that UnregisterWindow runs on the loop thread; the promise makes sure b is
        // gone before the next send, which is addressed to deliveries[2], that is b.
        loop.Post([&] {
            server.UnregisterWindow(b);
            unregistered.set_value();
        });
        unregistered.get_future().wait();
        int64_t result = 0;
        // The process still takes the request, but the window is no longer registered: NoWindow.
        EXPECT_EQ(plat::SendBusMessage(deliveries[2].window, 1, 2, -3, testenv::kHangMs, result),
                  BusSendResult::NoWindow);
    }
    // The loop was quit when `running` went out of scope. The order a, c, b follows MoveToTop, and
    // the results 100, 400 and 200 are those windows' bases.
    ASSERT_EQ(deliveries.size(), 3u);
    EXPECT_EQ(deliveries[0].result, 100);
    EXPECT_EQ(deliveries[1].result, 400);
    EXPECT_EQ(deliveries[2].result, 200);
    EXPECT_EQ(calls.load(), 3);
    // Every handler ran on the loop thread, not on the thread that sent.
    EXPECT_EQ(handlerThread, loopThread);
    EXPECT_EQ(Ids(plat::ListBusWindows("TfrmMainDLMR1")), (std::vector<uint32_t>{a, c}));
}

TEST_F(WindowBus, TimesOutOnAnUnansweredWindowAndGoesOn)
{
    testenv::Child peer;
    std::string log = root_ + "messages.log";
    // Windows 1 to 3 are main windows, and window 2 does not answer; ids holds the placeholder and
    // three ids.
    std::vector<uint32_t> ids = StartPeer(peer, {"--main", "3", "--silent", "2", "--log", log});
    ASSERT_EQ(ids.size(), 4u);

    // Only the silent window waits the time-out out.
    std::vector<plat::BusDelivery> deliveries = SendRestore("TfrmMainDLMR1");
    // The timed-out window sits in the middle, and window 1 after it is still answered.
    EXPECT_EQ(Outcomes(deliveries),
              (std::vector<BusSendResult>{BusSendResult::Answered, BusSendResult::TimedOut, BusSendResult::Answered}));
    // Window 2 logged the message even though it never answered.
    EXPECT_EQ(ReadLog(log), "3 TfrmMainDLMR1 1125 0 0\n"
                            "2 TfrmMainDLMR1 1125 0 0\n"
                            "1 TfrmMainDLMR1 1125 0 0\n");
    // The silent window keeps its registration: its process still listens.
    EXPECT_EQ(plat::ListBusWindows("TfrmMainDLMR1").size(), 3u);
}

TEST_F(WindowBus, SkipsAndRemovesRegistrationsOfDeadProcesses)
{
    testenv::Child alive;
    // alive has one window and dead has two: each vector also holds the placeholder.
    ASSERT_EQ(StartPeer(alive, {"--main", "1"}).size(), 2u);
    testenv::Child dead;
    ASSERT_EQ(StartPeer(dead, {"--main", "2"}).size(), 3u);
    ASSERT_TRUE(dead.Signal(SIGKILL));
    int status = 0;
    ASSERT_TRUE(dead.Wait(status));
    // Listing alone keeps the dead process's registrations: all three are still listed.
    ASSERT_EQ(plat::ListBusWindows("TfrmMainDLMR1").size(), 3u);

    // The dead process registered last, so its windows come first.
    std::vector<plat::BusDelivery> deliveries = SendRestore("TfrmMainDLMR1");
    // Sending finds those registrations Gone and removes their files, as the check of the bus
    // folder below shows.
    EXPECT_EQ(Outcomes(deliveries),
              (std::vector<BusSendResult>{BusSendResult::Gone, BusSendResult::Gone, BusSendResult::Answered}));
    std::vector<plat::BusWindow> left = plat::ListBusWindows("TfrmMainDLMR1");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].pid, alive.Pid());
    // What remains is the live process's socket and its single window file.
    EXPECT_EQ(BusEntries(), (std::set<std::string>{"p." + left[0].processKey + ".sock",
                                                   "w." + left[0].processKey + "." + std::to_string(left[0].window)}));
}

TEST_F(WindowBus, StartingServerRemovesFilesOfDeadProcesses)
{
    testenv::Child dead;
    ASSERT_EQ(StartPeer(dead, {"--unidlg", "2"}).size(), 3u);
    ASSERT_TRUE(dead.Signal(SIGKILL));
    int status = 0;
    ASSERT_TRUE(dead.Wait(status));
    // A socket that died before it listened.
    ASSERT_TRUE(plat::WriteFileAtomically(BusFolder() + "b.2147483647-0123456789abcdef.sock", ""));
    // The dead peer's socket and two window files, plus the file just written.
    ASSERT_EQ(BusEntries().size(), 4u);

    plat::HeadlessMainLoop loop;
    plat::BusServer server(loop);
    uint32_t window = server.RegisterWindow("TfrmMainDLMR1", [](uint32_t, uint64_t, int64_t) { return 1; });
    ASSERT_NE(window, 0u);
    // Starting the server cleared all four stale entries and left only its own socket and window.
    EXPECT_EQ(BusEntries(), (std::set<std::string>{"p." + server.ProcessKey() + ".sock",
                                                   "w." + server.ProcessKey() + "." + std::to_string(window)}));
}

TEST_F(WindowBus, EndsCleanlyOnTerminationSignals)
{
    // For each signal the peer, which holds the instance lock, must exit with status 0, leave no
    // bus files and release the lock for others.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        testenv::Child peer;
        ASSERT_EQ(StartPeer(peer, {"--main", "1", "--unidlg", "1", "--lock", "DLMR1_user"}).size(), 3u);
        EXPECT_EQ(peer.Lines().front(), "lock=acquired");
        // The peer's socket and its two window files.
        ASSERT_EQ(BusEntries().size(), 3u);
        ASSERT_TRUE(peer.Signal(signal));
        int status = -1;
        ASSERT_TRUE(peer.Wait(status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(BusEntries().empty());
        plat::InstanceLock lock;
        EXPECT_EQ(lock.Acquire("DLMR1_user"), plat::InstanceLock::Result::Acquired);
    }
}

// A connected socket to a server's listening socket, bypassing the client.
int RawConnect(const std::string& path)
{
    // SOCK_SEQPACKET keeps each send as one packet, so the length cases below reach the server as
    // one request each. Zero-initialising the address keeps sun_path terminated after strncpy.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What came back: the reply bytes, "" for a close without answer, "silence"
// when the server hung.
std::string Exchange(int fd, const std::string& packet)
{
    // MSG_NOSIGNAL keeps a server that already closed from raising SIGPIPE in the test. A recv of
    // 0, meaning a close, turns into "".
    if (send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(packet.size()))
        return "send failed";
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, testenv::kHangMs) != 1)
        return "silence";
    char buffer[64];
    ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    return got < 0 ? "error" : std::string(buffer, static_cast<size_t>(got));
}

// Little-endian fields, written from the wire format by hand.
std::string Le(uint64_t value, int bytes)
{
    std::string out;
    // Byte i holds bits 8i to 8i+7, lowest first: Le(9, 8) is the byte 9 followed by seven zero
    // bytes.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string RequestBytes(uint32_t magic, uint32_t window, uint32_t msg, uint32_t reserved)
{
    // Four 4-byte fields, then wParam 7 and lParam -8 in 8 bytes each: 32 bytes in all, so "one
    // byte short" keeps 31.
    return Le(magic, 4) + Le(window, 4) + Le(msg, 4) + Le(reserved, 4) + Le(7, 8) + Le(static_cast<uint64_t>(-8), 8);
}

TEST_F(WindowBus, DropsMalformedRequests)
{
    plat::HeadlessMainLoop loop;
    plat::BusServer server(loop);
    std::atomic<int> calls{0};
    uint32_t window = server.RegisterWindow("TfrmMainDLMR1", [&](uint32_t msg, uint64_t w, int64_t l) {
        ++calls;
        return static_cast<int64_t>(msg) + static_cast<int64_t>(w) + l;
    });
    // The first window in a fresh server is 1, so requests addressed to window 2 name no window.
    ASSERT_EQ(window, 1u);
    LoopThread running(loop);
    std::string socketPath = BusFolder() + "p." + server.ProcessKey() + ".sock";
    const uint32_t magic = 0x31514C44; // "DLQ1"

    struct Case {
        const char* name;
        std::string packet;
    };
    const Case cases[] = {
        {"one byte short", RequestBytes(magic, 1, 10, 0).substr(0, 31)},
        {"one byte long", RequestBytes(magic, 1, 10, 0) + "x"},
        {"wrong magic", RequestBytes(0x31514C45, 1, 10, 0)},
        {"reserved field set", RequestBytes(magic, 1, 10, 1)},
        {"empty", std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = RawConnect(socketPath);
        ASSERT_GE(fd, 0);
        // Each malformed request is closed without a reply, and no handler runs.
        EXPECT_EQ(Exchange(fd, c.packet), "");
        close(fd);
    }
    EXPECT_EQ(calls.load(), 0);

    int fd = RawConnect(socketPath);
    ASSERT_GE(fd, 0);
    // "DLR1", status 0, result 10 + 7 - 8.
    EXPECT_EQ(Exchange(fd, RequestBytes(magic, 1, 10, 0)), Le(0x31524C44, 4) + Le(0, 4) + Le(9, 8));
    close(fd);
    fd = RawConnect(socketPath);
    // No window 2: status 1 with result 0, and the handler is not called, so calls stays at 1.
    EXPECT_EQ(Exchange(fd, RequestBytes(magic, 2, 10, 0)), Le(0x31524C44, 4) + Le(1, 4) + Le(0, 8));
    close(fd);
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(WindowBus, DropsRequestsOfAnotherUid)
{
    plat::HeadlessMainLoop loop;
    plat::BusServer server(loop);
    std::atomic<int> calls{0};
    ASSERT_NE(server.RegisterWindow("TfrmMainDLMR1",
                                    [&](uint32_t, uint64_t, int64_t) {
                                        ++calls;
                                        return 1;
                                    }),
              0u);
    LoopThread running(loop);

    // The server believes it runs as another user, so this process is foreign.
    plat::BusServer::SetPeerUidForTest(static_cast<long>(geteuid()) + 1);
    std::vector<plat::BusDelivery> dropped = SendRestore("TfrmMainDLMR1");
    plat::BusServer::SetPeerUidForTest(-1);
    EXPECT_EQ(Outcomes(dropped), std::vector<BusSendResult>{BusSendResult::NoAnswer});
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(Outcomes(SendRestore("TfrmMainDLMR1")), std::vector<BusSendResult>{BusSendResult::Answered});
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(WindowBus, DropsRequestsOfAnotherUserProcess)
{
    // setuid in the child needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";
    plat::HeadlessMainLoop loop;
    plat::BusServer server(loop);
    std::atomic<int> calls{0};
    ASSERT_NE(server.RegisterWindow("TfrmMainDLMR1",
                                    [&](uint32_t, uint64_t, int64_t) {
                                        ++calls;
                                        return 1;
                                    }),
              0u);
    LoopThread running(loop);
    // Let the other user through the file permissions: only the uid check
    // stands in its way.
    std::string socketPath = BusFolder() + "p." + server.ProcessKey() + ".sock";
    // With the socket open to everyone, the file permissions no longer stand in the way.
    ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);
    // Opened before the fork, so the child, after it drops its ids, can reach the socket through
    // /proc/self/fd without walking the private bus folder.
    int socketFile = open(socketPath.c_str(), O_PATH | O_CLOEXEC);
    ASSERT_GE(socketFile, 0);
    std::string request = RequestBytes(0x31514C44, 1, kRestore, 0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 0 dropped, 1 answered, 2 set-up failed.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = "/proc/self/fd/" + std::to_string(socketFile);
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            _exit(2);
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            _exit(0); // closed before the request got in: dropped
        pollfd entry{fd, POLLIN, 0};
        char buffer[64];
        if (poll(&entry, 1, testenv::kHangMs) != 1)
            _exit(3);
        // A reply with bytes means the request was answered; a close without bytes means it was
        // dropped.
        _exit(recv(fd, buffer, sizeof(buffer), 0) > 0 ? 1 : 0);
    }
    close(socketFile);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(WindowBus, IgnoresMalformedRegistrations)
{
    // Made at 0700 before any server exists, so the registration files can be written directly.
    ASSERT_EQ(mkdir(BusFolder().c_str(), 0700), 0);
    const std::string key = "4242-0123456789abcdef";
    struct Case {
        const char* name;
        std::string file;
        std::string contents;
        bool listed;
    };
    // Each case but "valid" breaks one rule. The pid must match the key's 4242, the stamp must fit
    // in 64 bits, window 0 is rejected, the key needs its part after the dash, and 27 bytes plus
    // 240 blanks come to 267.
    const Case cases[] = {
        {"valid", "w." + key + ".1", "DLW1\nTfrmMainDLMR1\n4242\n17\n", true},
        {"wrong magic", "w." + key + ".2", "DLW2\nTfrmMainDLMR1\n4242\n17\n", false},
        {"blank in class", "w." + key + ".3", "DLW1\nTfrm MainDLMR1\n4242\n17\n", false},
        {"no final line end", "w." + key + ".4", "DLW1\nTfrmMainDLMR1\n4242\n17", false},
        {"extra line", "w." + key + ".5", "DLW1\nTfrmMainDLMR1\n4242\n17\n\n", false},
        {"pid of another process", "w." + key + ".6", "DLW1\nTfrmMainDLMR1\n4243\n17\n", false},
        {"stamp beyond 64 bits", "w." + key + ".7", "DLW1\nTfrmMainDLMR1\n4242\n18446744073709551616\n", false},
        {"over 256 bytes", "w." + key + ".8", "DLW1\nTfrmMainDLMR1\n4242\n17\n" + std::string(240, ' '), false},
        {"window 0", "w." + key + ".0", "DLW1\nTfrmMainDLMR1\n4242\n17\n", false},
        {"key without random part", "w.4242.9", "DLW1\nTfrmMainDLMR1\n4242\n17\n", false},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(plat::WriteFileAtomically(BusFolder() + c.file, c.contents));
    // Neither a link nor a pipe is read (a pipe would block the reader).
    ASSERT_EQ(symlink((BusFolder() + "w." + key + ".1").c_str(), (BusFolder() + "w." + key + ".10").c_str()), 0);
    ASSERT_EQ(mkfifo((BusFolder() + "w." + key + ".11").c_str(), 0600), 0);

    // Listing works without any server; only the valid file is listed, with its pid, stamp and
    // key.
    std::vector<plat::BusWindow> windows = plat::ListBusWindows("TfrmMainDLMR1");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].window, 1u);
    EXPECT_EQ(windows[0].pid, 4242);
    EXPECT_EQ(windows[0].stamp, 17u);
    EXPECT_EQ(windows[0].processKey, key);
}

TEST_F(WindowBus, IsNotUsedInAFolderThatFailsTheChecks)
{
    struct Case {
        const char* name;
        std::function<bool()> prepare; // makes the bus folder
    };
    const std::string folder = runtime_ + "dalmora1";
    const std::string elsewhere = root_ + "elsewhere";
    // Before each case, leftovers are removed and runtime_ is remade at 0700; the last case then
    // removes runtime_ itself.
    const Case cases[] = {
        {"readable by others", [&] { return testenv::MakeFolder(folder, 0755); }},
        {"a link to a private folder",
         [&] { return testenv::MakeFolder(elsewhere, 0700) && symlink(elsewhere.c_str(), folder.c_str()) == 0; }},
        {"a file", [&] { return testenv::MakeFile(folder); }},
        {"runtime folder missing", [&] { return rmdir(runtime_.c_str()) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::RemoveTree(folder);
        testing_support::RemoveTree(elsewhere);
        ASSERT_TRUE(testenv::MakeFolder(runtime_, 0700));
        ASSERT_TRUE(c.prepare());
        plat::HeadlessMainLoop loop;
        plat::BusServer server(loop);
        // In each case registration gives 0, the server is not listening, and listing finds
        // nothing.
        EXPECT_EQ(server.RegisterWindow("TfrmMainDLMR1", [](uint32_t, uint64_t, int64_t) { return 1; }), 0u);
        EXPECT_FALSE(server.Listening());
        EXPECT_TRUE(plat::ListBusWindows("TfrmMainDLMR1").empty());
    }
}

TEST_F(WindowBus, WorksWhenTheSocketPathIsTooLongForAnAddress)
{
    // Two folders of 60 characters each push the socket path past sun_path's size, as the next
    // assertion confirms.
    std::string deep = root_ + std::string(60, 'r') + "/" + std::string(60, 'u') + "/";
    ASSERT_TRUE(plat::CreateFolders(deep));
    ASSERT_GT((deep + "dalmora1/p.").size(), sizeof(sockaddr_un::sun_path));
    // The peer started below inherits this XDG_RUNTIME_DIR, so both processes use the deep folder.
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);

    testenv::Child peer;
    ASSERT_EQ(StartPeer(peer, {"--main", "1"}).size(), 2u);
    EXPECT_EQ(Outcomes(SendRestore("TfrmMainDLMR1")), std::vector<BusSendResult>{BusSendResult::Answered});
}

} // namespace
