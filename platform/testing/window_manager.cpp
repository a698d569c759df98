/*
 * Connects to the X display named by DISPLAY over XCB and inspects it from outside: whether an
 * EWMH window manager runs, which windows it frames, stacks and activates, and where they lie.
 * Ensure starts openbox when none runs. It then maps throwaway probe windows until one is
 * reparented, because announcing itself and framing windows are separate steps for the manager.
 * The destructor ends only an openbox this object started. Most queries make blocking round trips
 * to the server. WatchProperty and PropertyWrites share the connection's event queue and the
 * watched window and atom.
 */
#include "platform/testing/window_manager.h"

#include "platform/testing/hang_bound.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace plat::testing {
namespace {

// Owns an XCB reply, which must be released with free; a null reply means the request failed.
template <typename T> using XReply = std::unique_ptr<T, decltype(&std::free)>;

// Polls the display until `done` holds.
bool PollUntil(const std::function<bool()>& done, int ms = kHangMs)
{
    // `done` is checked first, so a condition that already holds returns at once; otherwise it is
    // rechecked every 20 ms, about 25 times within 500 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// openbox with the signals a program starts with, not the test's, and none
// of the test's descriptors; 0 when it cannot be started.
pid_t StartOpenbox()
{
    // posix_spawnp searches PATH for the name, and argv needs mutable char arrays.
    char program[] = "openbox";
    char option[] = "--sm-disable";
    char* argv[] = {program, option, nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    // An empty mask and default dispositions for every signal undo whatever the test process
    // blocked or ignored, so the destructor's SIGTERM can end the child.
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A test runner waits for the end of the test's output: a manager that
    // outlives the test must not hold it.
    for (int descriptor : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_RDWR, 0);
    // Closes every descriptor from 3 upward in the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // 0 stands for failure, and both Ensure and the destructor test for it.
    return spawned == 0 ? pid : 0;
}

} // namespace

WindowManagerOnDisplay::WindowManagerOnDisplay()
{
    const char* display = std::getenv("DISPLAY");
    // Without a DISPLAY value, connection_ stays null and Ensure reports NoDisplay.
    if (display == nullptr || *display == '\0')
        return;
    connection_ = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, and that object still needs
    // xcb_disconnect.
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    // Takes the first screen's root; all root property reads and probes use it.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

WindowManagerOnDisplay::~WindowManagerOnDisplay()
{
    // Only an openbox this object spawned is terminated and reaped, so a manager the display
    // already had keeps running.
    if (started_ > 0) {
        kill(started_, SIGTERM);
        waitpid(started_, nullptr, 0);
    }
    if (connection_ != nullptr)
        xcb_disconnect(connection_);
}

WindowManagerOnDisplay::Outcome WindowManagerOnDisplay::Ensure()
{
    if (connection_ == nullptr)
        return Outcome::NoDisplay;
    // A manager that already announces itself counts as Ready without the framing probe that a
    // freshly started openbox must pass.
    if (HasWindowManager())
        return Outcome::Ready;
    started_ = StartOpenbox();
    if (started_ == 0)
        return Outcome::NoOpenbox;
    if (!PollUntil([&] { return HasWindowManager(); }))
        return Outcome::NeverManaged;
    // It announces itself before it manages what is mapped: a window mapped
    // meanwhile stays unframed, so a new probe follows every half second
    // until one of them is framed. A busy machine may frame each late.
    std::vector<uint32_t> probes;
    bool managing = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs);
    // Each round maps one more probe and waits up to 500 ms, so about 40 probes can pile up within
    // 20000 ms; any one of them being framed ends the loop.
    while (!managing && std::chrono::steady_clock::now() < deadline) {
        probes.push_back(MapProbe());
        managing = PollUntil(
            [&] { return std::any_of(probes.begin(), probes.end(), [&](uint32_t probe) { return Framed(probe); }); },
            500);
    }
    // All probes are destroyed, whether or not one was framed.
    for (const uint32_t probe : probes)
        DestroyProbe(probe);
    return managing ? Outcome::Ready : Outcome::NeverManaged;
}

const char* WindowManagerOnDisplay::Why(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ready:
        return "a window manager runs";
    case Outcome::NoDisplay:
        return "no X11 display";
    case Outcome::NoOpenbox:
        return "no window manager on the display and no openbox to start";
    case Outcome::NeverManaged:
        return "openbox started but framed no window";
    }
    // Reached only for a value outside the enum.
    return "";
}

uint32_t WindowManagerOnDisplay::Atom(const char* name) const
{
    // only_if_exists is 0, so a missing atom is created; a failed reply yields XCB_ATOM_NONE.
    XReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection_,
                              xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return atom ? atom->atom : static_cast<uint32_t>(XCB_ATOM_NONE);
}

bool WindowManagerOnDisplay::HasWindowManager() const
{
    const uint32_t atom = Atom("_NET_SUPPORTING_WM_CHECK");
    if (atom == static_cast<uint32_t>(XCB_ATOM_NONE))
        return false;
    XReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, root_, atom, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    // A WINDOW-typed value of exactly 4 bytes (one id) on the root counts as a running manager;
    // the window it names is not inspected.
    return property && xcb_get_property_value_length(property.get()) == 4;
}

uint32_t WindowManagerOnDisplay::ActiveWindow() const
{
    if (connection_ == nullptr)
        return 0;
    const uint32_t atom = Atom("_NET_ACTIVE_WINDOW");
    XReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, root_, atom, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    if (!property || xcb_get_property_value_length(property.get()) != 4)
        return 0;
    // Reads the single window id; 0 means no active window.
    return *static_cast<const uint32_t*>(xcb_get_property_value(property.get()));
}

std::vector<uint32_t> WindowManagerOnDisplay::Stacking() const
{
    if (connection_ == nullptr)
        return {};
    const uint32_t atom = Atom("_NET_CLIENT_LIST_STACKING");
    XReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, root_, atom, XCB_ATOM_WINDOW, 0, 4096),
                               nullptr),
        &std::free);
    if (!property)
        return {};
    const auto* windows = static_cast<const uint32_t*>(xcb_get_property_value(property.get()));
    // The value length is in bytes: 12 bytes give 3 window ids.
    const int count = xcb_get_property_value_length(property.get()) / 4;
    return std::vector<uint32_t>(windows, windows + count);
}

std::vector<uint32_t> WindowManagerOnDisplay::Property32(uint32_t window, const char* name) const
{
    if (connection_ == nullptr)
        return {};
    XReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                               nullptr),
        &std::free);
    // Any property type is accepted, but only format-32 data is returned, up to 64 items.
    if (!property || property->format != 32)
        return {};
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(property.get()));
    return std::vector<uint32_t>(items, items + xcb_get_property_value_length(property.get()) / 4);
}

bool WindowManagerOnDisplay::Above(uint32_t upper, uint32_t lower) const
{
    const std::vector<uint32_t> stack = Stacking();
    int upperAt = -1;
    int lowerAt = -1;
    // Index 0 is the bottom, so a larger index lies higher; a window listed twice keeps its last
    // index.
    for (int at = 0; at < static_cast<int>(stack.size()); ++at) {
        if (stack[at] == upper)
            upperAt = at;
        if (stack[at] == lower)
            lowerAt = at;
    }
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

bool WindowManagerOnDisplay::Settled()
{
    if (connection_ == nullptr)
        return false;
    // Creates an unmapped 10x10 probe and asks the manager for its frame extents; the request goes
    // to the root with the substructure masks, and the manager answers by setting
    // _NET_FRAME_EXTENTS on the probe.
    const uint32_t probe = xcb_generate_id(connection_);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const uint32_t extents = Atom("_NET_FRAME_EXTENTS");
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = Atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection_);
    const bool answered = PollUntil([&] {
        XReply<xcb_get_property_reply_t> property(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr),
            &std::free);
        // 16 bytes are the four CARDINALs left, right, top and bottom; anything else counts as no
        // answer yet.
        return property && xcb_get_property_value_length(property.get()) == 16;
    });
    // The probe is destroyed on a timeout too.
    DestroyProbe(probe);
    return answered;
}

TRect WindowManagerOnDisplay::Frame(uint32_t window) const
{
    uint32_t outer = window;
    // Climbs parents until the next parent would be the root, so `outer` ends as the top-level
    // window: the manager's frame, or the window itself when unframed.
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
    // The geometry's size excludes the border, which lies on both sides: 100x50 with border 1
    // gives 102x52.
    const int border = 2 * geometry->border_width;
    return Bounds(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
}

TRect WindowManagerOnDisplay::OnScreen(uint32_t window) const
{
    XReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &std::free);
    // Translating the window's origin to root coordinates takes every enclosing frame into
    // account, unlike the geometry's x and y, which are relative to the parent.
    XReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0),
                                        nullptr),
        &std::free);
    if (!geometry || !origin)
        return {};
    return Bounds(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

uint32_t WindowManagerOnDisplay::MapProbe()
{
    const uint32_t probe = xcb_generate_id(connection_);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    // Mapped so that a running manager reparents it, which Framed then detects.
    xcb_map_window(connection_, probe);
    xcb_flush(connection_);
    return probe;
}

void WindowManagerOnDisplay::DestroyProbe(uint32_t probe)
{
    xcb_destroy_window(connection_, probe);
    xcb_flush(connection_);
}

void WindowManagerOnDisplay::WatchProperty(uint32_t window, const char* property)
{
    if (connection_ == nullptr)
        return;
    watchedWindow_ = window;
    watchedProperty_ = Atom(property);
    propertyWrites_ = 0;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Sets this connection's event mask on the window to property changes only.
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    // Writes from before the watch are not counted.
    XReply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free);
    // The get-input-focus round trip makes the server deliver every event queued before it, so
    // this drain consumes the events of earlier writes, and the count is zeroed after it.
    PropertyWrites();
    propertyWrites_ = 0;
}

int WindowManagerOnDisplay::PropertyWrites()
{
    if (connection_ == nullptr)
        return 0;
    // Drains every queued event without blocking; events of other kinds are freed unread.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // Masking off the top bit, which marks events sent through SendEvent, counts such events
        // as writes too.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->window == watchedWindow_ && change->atom == watchedProperty_)
                ++propertyWrites_;
        }
        std::free(event);
    }
    return propertyWrites_;
}

bool WindowManagerOnDisplay::Framed(uint32_t window) const
{
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr),
                                        &std::free);
    // A failed query counts as unframed, and any parent other than the root counts as a frame.
    return tree && tree->parent != root_;
}

} // namespace plat::testing
