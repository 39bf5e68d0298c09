/*
 * Sends synthetic pointer and key events to the X server and finds where on the screen to aim
 * them. A test can take a spot from element_point and pass it to click_at or pointer_to. Keys go
 * to whichever window has the focus, so focus_window comes before them. Input steps end in settle,
 * which gives the events time to arrive.
 */
#include "e2e/desktop/real_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace kalmora::testing {
namespace {

Display* xdisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// The server has the events; the web process needs a moment for them.
void settle() {
  // Flushes the requests and waits until the server has handled them; False keeps the events
  // already queued for GTK.
  XSync(xdisplay(), False);
  pump_for(60ms);
}

}  // namespace

std::optional<ScreenPoint> element_point(const Browser& b, const std::string& label,
                                         const std::string& selector, int dx, int dy) {
  auto window = b.app().get_window(label);
  if (!window) return std::nullopt;
  auto origin = window->inner_position();
  auto scale = window->scale_factor();
  if (!origin || !scale) return std::nullopt;
  auto found = b.eval(label, "const e = document.querySelector(" + nlohmann::json(selector).dump() +
                                 "); if (!e) return null; const r = e.getBoundingClientRect();"
                                 "return [r.left + r.width / 2, r.top + r.height / 2];");
  if (!found || !found.value().is_array()) return std::nullopt;
  const nlohmann::json& rect = found.value();
  double s = scale.value();
  // Only page coordinates are scaled: origin 100, centre 30, dx 5 and scale 2 give 100 + 35 * 2 =
  // 170.
  return ScreenPoint{origin.value().x + int((rect[0].get<double>() + dx) * s),
                     origin.value().y + int((rect[1].get<double>() + dy) * s)};
}

bool focus_window(const Browser& b, const std::string& label) {
  auto window = b.app().get_window(label);
  if (!window) return false;
  window->focus();
  // Focus may arrive later than the request, so it is polled for up to 5 s; an error counts as not
  // yet.
  return wait_until(
      [&] {
        auto f = window->is_focused();
        return f && f.value();
      },
      5s);
}

void pointer_to(ScreenPoint p) {
  XTestFakeMotionEvent(xdisplay(), -1, p.x, p.y, CurrentTime);
  settle();
}

void pointer_button(bool down) {
  XTestFakeButtonEvent(xdisplay(), 1, down ? True : False, CurrentTime);
  settle();
}

void click_at(ScreenPoint p) {
  pointer_to(p);
  pointer_button(true);
  pointer_button(false);
}

void key_tap(const std::string& keysym) {
  Display* d = xdisplay();
  // XTest presses a key, not a symbol, and no Shift is held here, so "A" would type the same as
  // "a".
  KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysym.c_str()));
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  settle();
}

void type_text(const std::string& text) {
  for (char c : text) key_tap(c == ' ' ? "space" : std::string(1, c));
}

}  // namespace kalmora::testing
