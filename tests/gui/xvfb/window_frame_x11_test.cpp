// Runs under Xvfb (CTest label "xvfb"): forms framed by a real window
// manager. The display's own manager is used; without one the test starts
// openbox for itself and is skipped where openbox is not installed.
#include "platform/gui/form.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/screen.h"
#include "platform/testing/gui_harness.h"
#include "tests/gui/gui_test_support.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace plat {
namespace {

using testing::RunUntil;

template <typename T> using XReply = std::unique_ptr<T, decltype(&std::free)>;

// The display seen from outside, as the user sees it: where the window
// manager's frame around a window stands.
class FrameWatcher {
public:
    FrameWatcher() : connection_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~FrameWatcher() { xcb_disconnect(connection_); }
    FrameWatcher(const FrameWatcher&) = delete;
    FrameWatcher& operator=(const FrameWatcher&) = delete;

    bool HasWindowManager() const
    {
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        XReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(
                connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
            &std::free);
        if (!atom)
            return false;
        XReply<xcb_get_property_reply_t> property(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, root_, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
            &std::free);
        return property && xcb_get_property_value_length(property.get()) == 4;
    }

    // The outermost window holding `window` below the root (the frame once
    // the manager framed it) and its place.
    TRect Frame(uint32_t window) const
    {
        uint32_t outer = window;
        for (;;) {
            XReply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, outer), nullptr), &std::free);
            if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE)
                break;
            outer = tree->parent;
        }
        XReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, outer), nullptr), &std::free);
        if (!geometry)
            return {};
        const int border = 2 * geometry->border_width;
        return Bounds(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
    }
    // A window of this connection's, mapped: the manager frames it once it
    // manages new windows.
    uint32_t MapProbe()
    {
        const uint32_t probe = xcb_generate_id(connection_);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection_, probe);
        xcb_flush(connection_);
        return probe;
    }
    void DestroyProbe(uint32_t probe)
    {
        xcb_destroy_window(connection_, probe);
        xcb_flush(connection_);
    }
    // True once `window` lies in a frame of the manager's.
    bool Framed(uint32_t window) const
    {
        XReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr), &std::free);
        return tree && tree->parent != root_;
    }

private:
    xcb_connection_t* connection_;
    uint32_t root_ = 0;
};

class WindowFrameX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "no X11 display";
        display_ = std::make_unique<FrameWatcher>();
        if (!display_->HasWindowManager()) {
            char program[] = "openbox";
            char option[] = "--sm-disable";
            char* argv[] = {program, option, nullptr};
            // With the signals a program starts with, not the test's.
            posix_spawnattr_t attributes;
            posix_spawnattr_init(&attributes);
            sigset_t signals;
            sigemptyset(&signals);
            posix_spawnattr_setsigmask(&attributes, &signals);
            sigfillset(&signals);
            posix_spawnattr_setsigdefault(&attributes, &signals);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addclosefrom_np(&actions, 3);
            const int spawned = posix_spawnp(&manager_, program, &actions, &attributes, argv, environ);
            posix_spawn_file_actions_destroy(&actions);
            posix_spawnattr_destroy(&attributes);
            if (spawned != 0) {
                manager_ = 0;
                GTEST_SKIP() << "no window manager on the display and no openbox to start";
            }
            ASSERT_TRUE(RunUntil([&] { return display_->HasWindowManager(); })) << "openbox did not start";
            // It announces itself before it manages what is mapped: a window
            // mapped meanwhile stays unframed, so probes follow until one is.
            bool managing = false;
            for (int attempt = 0; attempt < 20 && !managing; ++attempt) {
                const uint32_t probe = display_->MapProbe();
                managing = RunUntil([&] { return display_->Framed(probe); }, 500);
                display_->DestroyProbe(probe);
            }
            ASSERT_TRUE(managing) << "openbox frames no window";
        }
        GuiApplication::Start();
        ASSERT_EQ(GuiApplication::PlatformName(), "xcb");
        area_ = Screen::WorkArea();
        form_.reset(new TForm(nullptr));
        form_->SetBounds(area_.Left + 100, area_.Top + 100, 400, 300);
        form_->Show();
        // Framed, and the frame's size known to the form.
        ASSERT_TRUE(RunUntil([&] { return display_->Framed(Window()) && form_->Height() > form_->ClientHeight(); }));
    }
    void TearDown() override
    {
        form_.reset();
        testing::Flush();
        if (manager_ > 0) {
            kill(manager_, SIGTERM);
            waitpid(manager_, nullptr, 0);
        }
        display_.reset();
    }

    uint32_t Window() const { return static_cast<uint32_t>(testing::NativeWindowId(*form_)); }
    // Waits until the frame stands at `left`, `top`; false when it does not.
    bool FrameSettlesAt(int left, int top)
    {
        return RunUntil([&] {
            const TRect frame = display_->Frame(Window());
            return frame.Left == left && frame.Top == top;
        });
    }

    std::unique_ptr<FrameWatcher> display_;
    pid_t manager_ = 0;
    TRect area_;
    TOwned<TForm> form_;
};

// Asked to stand with its title bar above the work area, or hidden there
// and shown again, a framed window comes down to the area's top edge; one
// that fits stays exactly where it was asked.
TEST_F(WindowFrameX11, AFramedWindowKeepsItsTitleBarInTheWorkArea)
{
    const int width = form_->Width();
    const int height = form_->Height();
    form_->SetBounds(area_.Left + 60, area_.Top - 20, width, height);
    EXPECT_EQ(form_->Top(), area_.Top);
    EXPECT_TRUE(FrameSettlesAt(area_.Left + 60, area_.Top)) << display_->Frame(Window()).Top;

    form_->SetBounds(area_.Left + 140, area_.Top + 90, width, height);
    EXPECT_EQ(form_->Left(), area_.Left + 140);
    EXPECT_EQ(form_->Top(), area_.Top + 90);
    EXPECT_TRUE(FrameSettlesAt(area_.Left + 140, area_.Top + 90));

    form_->Hide();
    form_->SetBounds(area_.Left + 80, area_.Top - 200, width, height);
    form_->Show();
    EXPECT_TRUE(FrameSettlesAt(area_.Left + 80, area_.Top)) << display_->Frame(Window()).Top;
}

} // namespace
} // namespace plat
