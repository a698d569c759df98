#pragma once

#include "platform/gui/types.h"

#include <cstdint>
#include <sys/types.h>
#include <vector>

struct xcb_connection_t;

namespace plat::testing {

// A window manager on the test's X display, seen from outside as the user
// sees it: the display's own, or openbox started for the test and ended with
// this object.
class WindowManagerOnDisplay {
public:
    WindowManagerOnDisplay();
    ~WindowManagerOnDisplay();
    WindowManagerOnDisplay(const WindowManagerOnDisplay&) = delete;
    WindowManagerOnDisplay& operator=(const WindowManagerOnDisplay&) = delete;

    enum class Outcome { Ready, NoDisplay, NoOpenbox, NeverManaged };
    // Ready once a manager frames the display's new windows, starting
    // openbox where none runs. A test skips without a display or openbox,
    // and fails when openbox started but never managed a window.
    Outcome Ensure();
    static const char* Why(Outcome outcome);

    // True once `window` lies in a frame of the manager's.
    bool Framed(uint32_t window) const;
    // The outermost window holding `window` below the root (the frame once
    // the manager framed it) and its place.
    TRect Frame(uint32_t window) const;
    // Where `window` itself lies on the screen, its frame left out; what a
    // click at a place of the window needs. A geometry query reports the
    // place within the frame, which a reparenting manager moves.
    TRect OnScreen(uint32_t window) const;
    // The window the manager holds as active (_NET_ACTIVE_WINDOW): the one
    // the keyboard goes to; 0 for none.
    uint32_t ActiveWindow() const;
    // The managed windows from the bottom of the stack to its top
    // (_NET_CLIENT_LIST_STACKING).
    std::vector<uint32_t> Stacking() const;
    // A property of 32-bit items on `window` as the server holds it: what a
    // client asked of the manager; none when it is not set.
    std::vector<uint32_t> Property32(uint32_t window, const char* name) const;
    // True when both windows are managed and `upper` lies above `lower`.
    bool Above(uint32_t upper, uint32_t lower) const;
    // Returns once the manager has handled what reached it before the call
    // (a click, a raise): it answers a frame-extents request of a probe of
    // ours only after those. False when no answer comes.
    bool Settled();
    // Counts, from now on, each write of `property` on `window`, whoever
    // makes it (a client telling the manager again what it told before);
    // PropertyWrites() says how many were seen since.
    void WatchProperty(uint32_t window, const char* property);
    int PropertyWrites();

private:
    bool HasWindowManager() const;
    uint32_t MapProbe();
    void DestroyProbe(uint32_t probe);
    uint32_t Atom(const char* name) const;

    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    pid_t started_ = 0;
    uint32_t watchedWindow_ = 0;
    uint32_t watchedProperty_ = 0;
    int propertyWrites_ = 0;
};

} // namespace plat::testing

// In a test or its SetUp: a window manager on the display, or the test is
// skipped (no display, no openbox) or fails (openbox framed nothing).
#define DALMORA_ENSURE_WINDOW_MANAGER(manager)                                                                         \
    do {                                                                                                               \
        using Outcome_ = ::plat::testing::WindowManagerOnDisplay::Outcome;                                             \
        const Outcome_ outcome_ = (manager).Ensure();                                                                  \
        if (outcome_ == Outcome_::NoDisplay || outcome_ == Outcome_::NoOpenbox)                                        \
            GTEST_SKIP() << ::plat::testing::WindowManagerOnDisplay::Why(outcome_);                                    \
        ASSERT_EQ(outcome_, Outcome_::Ready) << ::plat::testing::WindowManagerOnDisplay::Why(outcome_);                \
    } while (false)
