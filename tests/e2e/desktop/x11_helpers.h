#pragma once
// What the X server itself says about the application's windows, and real
// input through XTest: the window manager may place a window elsewhere than
// the toolkit believes, so tests of placement read the server's answer.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/desktop/real_input.h"

namespace kalmora::testing {

// The X id of the toplevel of window `label`, or 0 while it has none.
unsigned long xid_of(const std::string& label);

// A rectangle in screen pixels.
struct XRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const XRect&) const = default;
};
inline void PrintTo(const XRect& r, std::ostream* out) {
  *out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// Where the X server has the client area of window `label` on the screen,
// and its size; nothing while the window is not there or not mapped.
std::optional<XRect> x_geometry(const std::string& label);

// A list of windows held in a property of the root window (such as
// "_NET_CLIENT_LIST_STACKING", bottom first).
std::vector<unsigned long> root_window_list(const char* property);
// The names in the _NET_WM_STATE of window `xid`.
std::vector<std::string> wm_state(unsigned long xid);
// Whether a window manager runs on the display.
bool window_manager_running();

// Real pointer input through XTest, in screen pixels, without waiting for
// the application in between (real_input.h has the input that waits).
void pointer_move(int x, int y);
// A press and release at once, as quick as a device makes them.
void click_at(int x, int y);
// Presses `key` (an X keysym name such as "t") with Control held.
void press_with_control(const char* key);

}  // namespace kalmora::testing
