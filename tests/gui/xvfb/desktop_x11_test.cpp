// Runs under Xvfb (CTest label "xvfb", screen 1280 x 1024): screen size,
// focus, window states and idle time on a real X server without a window
// manager. Another program is played by an X client of the test's own.
#include "platform/gui/dialogs.h"
#include "platform/gui/foreground.h"
#include "platform/gui/form.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_main_loop.h"
#include "platform/gui/internal/layer.h"
#include "platform/gui/monitor.h"
#include "platform/gui/screen.h"
#include "platform/gui/system_events.h"
#include "platform/gui/user_idle.h"
#include "platform/testing/gui_harness.h"
#include "tests/gui/gui_test_support.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace plat {
namespace {

using testing::RunUntil;

// Only a set, non-empty DISPLAY counts; without it every case skips.
bool HaveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// Another program: its own connection and one mapped window.
class ObservingClient {
public:
    ObservingClient()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        // A 100 x 100 window at 600, 600, on the root and with the root visual.
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, 600, 600, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        xcb_map_window(connection_, window_);
        // Flushed so the server has the create and map requests before the test goes on.
        xcb_flush(connection_);
    }
    ~ObservingClient() { xcb_disconnect(connection_); }

    uint32_t Window() const { return window_; }
    uint32_t Focus() const
    {
        // Asks through this client's own connection; 0 when there is no reply.
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free);
        return reply ? reply->focus : 0;
    }
    // Returns no names when there is no reply, and asks the server for each atom's name.
    std::vector<std::string> NetWmState(uint32_t window) const
    {
        std::vector<std::string> names;
        const uint32_t state = Atom("_NET_WM_STATE");
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, state, XCB_ATOM_ATOM, 0, 64),
                                   nullptr),
            &std::free);
        if (!reply)
            return names;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes and each atom is 4 bytes; the request reads at most 64 of
        // them.
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i) {
            std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> name(
                xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atoms[i]), nullptr), &std::free);
            if (name)
                names.emplace_back(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
        }
        return names;
    }
    bool Viewable(uint32_t window) const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr),
            &std::free);
        // Viewable means mapped with every ancestor mapped, not merely mapped.
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

private:
    uint32_t Atom(const char* name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
            &std::free);
        // only_if_exists is 0, so the server creates the atom when it is missing; 0 when there is
        // no reply.
        return reply ? reply->atom : 0;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    uint32_t window_ = 0;
};

bool Shell(const std::string& command)
{
    // True only when the command exits with 0; the cases use it to run xdotool.
    return std::system(command.c_str()) == 0;
}

class DesktopX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X11 display";
        GuiApplication::Start();
        // The GUI must have started on the xcb platform.
        ASSERT_EQ(GuiApplication::PlatformName(), "xcb");
        SetLayerLog([this](const std::string& line) { layerLog_.push_back(line); });
    }
    void TearDown() override
    {
        // TearDown still runs after GTEST_SKIP in SetUp, when nothing was started.
        if (!HaveDisplay())
            return;
        RemoveForegroundHook();
        SetLayerLog(nullptr);
        for (TForm* form : Application::FormsTopmostFirst())
            form->Free();
        testing::Flush();
    }
    // The form's native window id doubles as its X window id.
    static uint32_t Id(const TForm& form) { return static_cast<uint32_t>(testing::NativeWindowId(form)); }

    std::vector<std::string> layerLog_;
};

TEST(ScreenBeforeGui, AsksTheXServerDirectly)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "no X11 display";
    // Screen must be asked before any GUI starts in this process, so the case skips if one already
    // runs.
    if (GuiApplication::Started())
        GTEST_SKIP() << "the GUI of an earlier test runs in this process";
    EXPECT_EQ(Screen::Width(), 1280);
    EXPECT_EQ(Screen::Height(), 1024);
    // The work area is the whole screen here.
    EXPECT_EQ(Screen::WorkArea(), (TRect{0, 0, 1280, 1024}));
    GuiApplication::Start();
    EXPECT_EQ(Screen::Width(), 1280);
    EXPECT_EQ(Screen::DesktopHeight(), 1024);
}

TEST_F(DesktopX11Test, ForegroundFollowsFormsAndAnotherProgramAndBringToForegroundTakesItBack)
{
    auto* a = new TForm();
    a->SetBounds(10, 10, 200, 150);
    auto* b = new TForm();
    b->SetBounds(300, 10, 200, 150);
    std::vector<TForm*> heard;
    SetForegroundHook([&](TForm* form) { heard.push_back(form); });
    a->Show();
    ASSERT_TRUE(testing::WaitUntilExposed(*a));
    ASSERT_TRUE(RunUntil([&] { return GetForegroundForm() == a; }));
    b->Show();
    ASSERT_TRUE(testing::WaitUntilExposed(*b));
    ASSERT_TRUE(RunUntil([&] { return GetForegroundForm() == b; }));

    ObservingClient other;
    ASSERT_TRUE(RunUntil([&] { return other.Viewable(other.Window()); }));
    // xdotool moves focus to the other client's window; foreground then becomes nullptr and the
    // hook hears it.
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + std::to_string(other.Window())));
    ASSERT_TRUE(RunUntil([&] { return GetForegroundForm() == nullptr && !heard.empty() && heard.back() == nullptr; }));
    // Exactly one report per change: a, b, then nullptr.
    EXPECT_EQ(heard, (std::vector<TForm*>{a, b, nullptr}));

    int activations = 0;
    a->OnActivate = [&](TComponent*) { ++activations; };
    a->BringToForeground();
    // BringToForeground takes the X focus back, and a gets a single OnActivate.
    ASSERT_TRUE(RunUntil([&] { return other.Focus() == Id(*a) && GetForegroundForm() == a; }));
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(a->Active());
}

TEST_F(DesktopX11Test, WindowStatesAndMappingFollowTheFormsFlags)
{
    ObservingClient observer;
    auto* top = new TForm();
    top->SetBounds(10, 10, 200, 150);
    // Both flags are set before Show, and each must appear as its _NET_WM_STATE atom.
    top->SetStayOnTop(true);
    top->SetSkipTaskbar(true);
    top->Show();
    ASSERT_TRUE(testing::WaitUntilExposed(*top));
    std::vector<std::string> states = observer.NetWmState(Id(*top));
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());

    // Off again on the shown form: in place, no events.
    int events = 0;
    top->OnShow = [&](TComponent*) { ++events; };
    top->OnActivate = [&](TComponent*) { ++events; };
    top->SetStayOnTop(false);
    ASSERT_TRUE(RunUntil([&] { return observer.Viewable(Id(*top)); }));
    // Flushed so the state read next is the one after the change.
    testing::Flush();
    states = observer.NetWmState(Id(*top));
    EXPECT_EQ(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());
    EXPECT_EQ(testing::WindowPosition(*top), (TPoint{10, 10}));
    EXPECT_EQ(events, 0);

    struct Row {
        const char* name;
        bool blend;
        int alpha;
        int width;
        bool viewable;
    };
    // A blended alpha of 0 leaves the window unmapped while 9 maps it; with blending off an alpha
    // of 0 is ignored; a 0-wide form stays unmapped. In every row Visible stays true.
    const Row rows[] = {
        {"alpha 0", true, 0, 120, false},
        {"alpha 9", true, 9, 120, true},
        {"blending off", false, 0, 120, true},
        {"0 wide", false, 255, 0, false},
    };
    for (const Row& row : rows) {
        auto* form = new TForm();
        form->SetBounds(400, 400, row.width, row.width);
        form->SetAlphaBlend(row.blend);
        form->SetAlphaBlendValue(row.alpha);
        form->Show();
        const uint32_t id = Id(*form);
        if (row.viewable)
            EXPECT_TRUE(RunUntil([&] { return observer.Viewable(id); })) << row.name;
        else {
            // Absence has no event to wait for, so the loop runs a fixed 200 ms before the check.
            RunUntil([] { return false; }, 200);
            EXPECT_FALSE(observer.Viewable(id)) << row.name;
        }
        EXPECT_TRUE(form->Visible()) << row.name;
        // Freed and flushed before the next row.
        form->Free();
        testing::Flush();
    }
}

TEST_F(DesktopX11Test, ANoActivateFormKeepsTheFocusWhereItWasWhenClicked)
{
    ObservingClient observer;
    auto* main = new TForm();
    main->SetBounds(10, 10, 200, 150);
    main->Show();
    ASSERT_TRUE(testing::WaitUntilExposed(*main));
    main->BringToForeground();
    ASSERT_TRUE(RunUntil([&] { return observer.Focus() == Id(*main); }));
    auto* log = new TForm();
    log->SetNoActivate(true);
    log->SetBounds(400, 300, 200, 150);
    log->Show();
    ASSERT_TRUE(testing::WaitUntilExposed(*log));
    // 500, 375 is the centre of the log form: 400 + 200 / 2 and 300 + 150 / 2.
    ASSERT_TRUE(Shell("xdotool mousemove --sync 500 375 click 1"));
    // Runs the loop for 300 ms so any focus change from the click has time to arrive.
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(observer.Focus(), Id(*main));
    EXPECT_TRUE(main->Active());
    EXPECT_FALSE(log->Active());
}

TEST_F(DesktopX11Test, IdleSecondsGrowWithoutInputAndWakeRaisesNoError)
{
    ASSERT_TRUE(Shell("xdotool mousemove --sync 5 5"));
    // Waiting 2.1 s after the move guarantees at least one whole idle second.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_GE(UserIdle::Seconds(), 1u);
    // The idle time counts from the move, not from before it: at most the
    // whole seconds this thread took since it asked, however busy the machine.
    const auto moving = std::chrono::steady_clock::now();
    ASSERT_TRUE(Shell("xdotool mousemove --sync 50 50"));
    const int64_t idle = UserIdle::Seconds();
    EXPECT_LE(idle,
              std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - moving).count());
    // Waking the monitor must not write to the layer log.
    Monitor::Wake();
    EXPECT_TRUE(layerLog_.empty()) << layerLog_.front();
}

// A real message box runs its own nested loop over the modal dialog: the
// session end closes it first, or the dialog's loop could never return.
TEST_F(DesktopX11Test, ASessionEndClosesAMessageBoxOverAModalDialog)
{
    GuiMainLoop loop;
    SystemEvents::Install(loop);
    auto* main = new TForm();
    Application::SetMainForm(main);
    auto* dialog = new TForm();
    std::vector<std::string> order;
    int answer = 0;
    // While the dialog is showing, the next loop turn sends SIGTERM, which arrives inside the
    // message box's own nested loop.
    Seams().modalScript = [&](TForm&) {
        loop.Post([] { pthread_kill(pthread_self(), SIGTERM); });
        answer = MessageBox("Ulo\x9eit zm\xecny?", "Test", MB_YESNO);
        order.push_back("box closed");
    };
    loop.Post([&] {
        dialog->ShowModal();
        order.push_back("dialog closed");
    });
    EXPECT_EQ(loop.Run(), 0);
    Seams().modalScript = nullptr;
    SystemEvents::Uninstall();
    // The session end closed the box with IDNO.
    EXPECT_EQ(answer, IDNO);
    // The box closes first, so the dialog's loop can return after it.
    EXPECT_EQ(order, (std::vector<std::string>{"box closed", "dialog closed"}));
}

} // namespace
} // namespace plat
