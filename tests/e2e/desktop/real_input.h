#pragma once
// Real pointer and keyboard input through XTest, as a user's devices give it:
// the events go through the X server, GTK and WebKit like a person's would.

#include <optional>
#include <string>

#include "e2e/support/harness.h"

namespace kalmora::testing {

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// The screen point at the centre of the element `selector` in the page of
// window `label`, offset by (dx, dy) CSS pixels; none when it is missing.
std::optional<ScreenPoint> element_point(const Browser& b, const std::string& label,
                                         const std::string& selector, int dx = 0, int dy = 0);

// Gives window `label` the keyboard focus and waits until it has it.
bool focus_window(const Browser& b, const std::string& label);

// Each call lets the application handle the input before it returns.
void pointer_to(ScreenPoint p);
void pointer_button(bool down);
void click_at(ScreenPoint p);
// A key by its X keysym name ("Left", "space", "a").
void key_tap(const std::string& keysym);
// Lower-case letters, digits and spaces.
void type_text(const std::string& text);

}  // namespace kalmora::testing
