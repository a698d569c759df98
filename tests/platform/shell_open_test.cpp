/*
 * Tests plat::ShellOpen by swapping in RecordStart as the shell starter and RecordLogLine as the
 * log sink, so each call leaves its argument list in `started` and its log lines in `logLines`.
 * The fixture clears both globals, writes two files to open and saves PATH and the working folder,
 * which the tests change and TearDown puts back. The table test checks that an accepted target
 * starts exactly {"xdg-open", target} without logging, and that a refused one starts nothing and
 * logs one single-line refusal. The last two tests use the real starter, with a PATH that either
 * lacks xdg-open or points xdg-open at a probe program.
 */
#include "platform/core/platform_log.h"
#include "platform/core/shell_open.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// Cleared in SetUp and before each table row, so a row's assertions count only the lines that its
// own ShellOpen call logged.
std::vector<std::string> logLines;
// An empty vector after a call means ShellOpen never reached the starter.
std::vector<std::vector<std::string>> started;

void RecordLogLine(const std::string& line)
{
    logLines.push_back(line);
}

// Records argv and reports success without running anything, so the table test never launches a
// program; the int* parameter is ignored.
bool RecordStart(const std::vector<std::string>& argv, int*)
{
    started.push_back(argv);
    return true;
}

// A scratch folder with a file to open, a PATH of the test's choosing and the
// platform's log lines collected.
class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        logLines.clear();
        started.clear();
        plat::SetPlatformLogSink(&RecordLogLine);
        ASSERT_FALSE(folder_.empty());
        // The file named "-help" lets a relative target that looks like an option be opened as a
        // real file.
        std::ofstream(folder_ + "changelog-cs.txt") << "novinky\n";
        std::ofstream(folder_ + "-help") << "a file named like an option\n";
        const char* path = std::getenv("PATH");
        savedPath_ = path != nullptr ? path : "";
        savedFolder_ = std::filesystem::current_path();
    }
    void TearDown() override
    {
        plat::SetShellStarter(nullptr);
        plat::SetPlatformLogSink(nullptr);
        setenv("PATH", savedPath_.c_str(), 1);
        std::filesystem::current_path(savedFolder_);
    }
    testing_support::ScratchFolder scratch_;
    // Initialized from scratch_, which is declared before it and so is constructed first; the path
    // ends with a separator, since names are appended to it directly.
    std::string folder_ = scratch_.Path();
    std::string savedPath_;
    std::filesystem::path savedFolder_;
};

TEST_F(ShellOpenTest, StartsXdgOpenWithOneArgumentOrRefuses)
{
    // With the scratch folder as working folder, the relative "-help" resolves to folder_ +
    // "-help".
    std::filesystem::current_path(folder_);
    plat::SetShellStarter(&RecordStart);
    std::string file = folder_ + "changelog-cs.txt";
    struct Case {
        std::string target;
        std::string verb;
        std::string opened; // empty: refused
    };
    const Case cases[] = {
        {"https://www.example.com/?a=1&b=2; rm -rf ~ `id`", "open", "https://www.example.com/?a=1&b=2; rm -rf ~ `id`"},
        {"http://example.com/", "", "http://example.com/"},
        {"MAILTO:uzivatel@example.com", "Open", "MAILTO:uzivatel@example.com"},
        {file, "open", file},
        {file, "edit", file},
        // Relative paths become absolute, so "-help" never reaches xdg-open as an option.
        {"-help", "open", folder_ + "-help"},
        {"javascript:alert(1)", "open", ""},
        {"file:///etc/passwd", "open", ""},
        {"ftp://example.com/", "open", ""},
        {"https://example.com/", "edit", ""},
        {"https://example.com/\nforged line", "open", ""},
        {"http://", "open", ""},
        {"", "open", ""},
        {folder_ + "missing.txt", "open", ""},
        {folder_, "open", ""},
        {file, "print", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.target + " / " + row.verb);
        logLines.clear();
        started.clear();
        // The row whose target holds "\nforged line" shows that a refusal still logs exactly one
        // line, with no line break in it.
        bool opened = plat::ShellOpen(row.target, row.verb);
        if (row.opened.empty()) {
            EXPECT_FALSE(opened);
            EXPECT_TRUE(started.empty());
            ASSERT_EQ(logLines.size(), 1u);
            EXPECT_EQ(logLines[0].rfind("[ShellOpen][ERROR] Refused", 0), 0u) << logLines[0];
            EXPECT_EQ(logLines[0].find('\n'), std::string::npos);
        } else {
            EXPECT_TRUE(opened);
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", row.opened}));
            EXPECT_TRUE(logLines.empty());
        }
    }
}

TEST_F(ShellOpenTest, WithoutXdgOpenFailsWithOneLogLine)
{
    // The scratch folder holds no xdg-open, so the lookup along PATH fails.
    setenv("PATH", folder_.c_str(), 1);
    EXPECT_FALSE(plat::ShellOpen("https://www.example.com/", "open"));
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("xdg-open is not installed"), std::string::npos) << logLines[0];
}

// The file's text once it is there; empty when it has not come in a minute,
// the bound of a hang only: the started program may be slow to start on a
// loaded machine.
std::string WaitForFile(const std::string& path)
{
    // 6000 tries of 10 ms each come to the one-minute bound.
    for (int i = 0; i < 6000; ++i) {
        std::ifstream in(path);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST_F(ShellOpenTest, StartedXdgOpenInheritsOnlyTheStandardDescriptors)
{
    // The link gives the probe the name xdg-open in a folder that PATH then holds alone; the probe
    // writes its record to the file named by DALMORA_PROBE_RECORD.
    std::filesystem::create_symlink(DALMORA_DESCRIPTOR_PROBE, folder_ + "xdg-open");
    setenv("PATH", folder_.c_str(), 1);
    std::string record = folder_ + "probe.txt";
    setenv("DALMORA_PROBE_RECORD", record.c_str(), 1);
    // One descriptor with close-on-exec and one without: neither may leak.
    int plain = open("/dev/null", O_RDONLY);
    int closing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(plain, 0);
    ASSERT_GE(closing, 0);

    // The space must not split the URL: the record below expects exactly one argument.
    bool opened = plat::ShellOpen("https://www.example.com/a b", "open");
    std::string text = WaitForFile(record);
    // Both descriptors stay open until the record has come, so a leak would have shown while the
    // probe ran.
    close(plain);
    close(closing);
    unsetenv("DALMORA_PROBE_RECORD");

    EXPECT_TRUE(opened);
    // "descriptors=0;1;2;" means neither `plain` nor `closing` reached the started program.
    EXPECT_EQ(text, "arguments=1\nargument=https://www.example.com/a b\ndescriptors=0;1;2;\n");
    EXPECT_TRUE(logLines.empty());
}

} // namespace
