/*
 * Asks the X server about windows and injects pointer and key input through XTest. Everything goes
 * over the connection GDK already holds, so GDK's default display must be open, and be an X11 one,
 * before a call. Window lists and states come through one property reader, where a failed read
 * looks the same as an empty list. The input functions flush what they queue and return without
 * running the main loop.
 */
#include "e2e/desktop/x11_helpers.h"

#include <gtk/gtk.h>

#include "base/gobject_ptr.h"
#include "window/window_registry.h"

// Last: Xlib defines macros (Status, None, ...) that clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace kalmora::testing {
namespace {

Display* xdisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

// One property of window `w` as a list of 32-bit items of `type`.
std::vector<unsigned long> property_list(Window w, const char* property, Atom type) {
  Display* d = xdisplay();
  Atom actual;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  // The length 4096 counts 32-bit units, so a longer list is cut there. A missing property, or one
  // of another type, leaves the result empty.
  if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 4096, False, type, &actual,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    // Xlib hands over format 32 items as C longs, 8 bytes each on 64-bit Linux, so reading them as
    // 32-bit integers would split them.
    auto* items = reinterpret_cast<unsigned long*>(data);
    out.assign(items, items + count);
  }
  if (data) XFree(data);
  return out;
}

void key(KeySym sym, bool pressed) {
  Display* d = xdisplay();
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), pressed ? True : False, CurrentTime);
}

}  // namespace

unsigned long xid_of(const std::string& label) {
  shell::NativeWindow* n = shell::WindowRegistry::instance().native(label);
  if (!n || !n->window || !gtk_widget_get_window(n->window)) return 0;
  return gdk_x11_window_get_xid(gtk_widget_get_window(n->window));
}

std::optional<XRect> x_geometry(const std::string& label) {
  const Window w = xid_of(label);
  if (!w) return std::nullopt;
  Display* d = xdisplay();
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable)
    return std::nullopt;
  // The attributes' own x and y are relative to the parent, which is a frame once a window manager
  // has reparented the window. Translating the point (0, 0) to the root gives screen pixels.
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return XRect{x, y, attributes.width, attributes.height};
}

std::vector<unsigned long> root_window_list(const char* property) {
  return property_list(DefaultRootWindow(xdisplay()), property, XA_WINDOW);
}

std::vector<std::string> wm_state(unsigned long xid) {
  Display* d = xdisplay();
  std::vector<std::string> out;
  for (unsigned long atom : property_list(xid, "_NET_WM_STATE", XA_ATOM)) {
    char* name = XGetAtomName(d, atom);
    out.emplace_back(name);
    XFree(name);
  }
  return out;
}

bool window_manager_running() { return !root_window_list("_NET_SUPPORTING_WM_CHECK").empty(); }

void pointer_move(int x, int y) {
  XTestFakeMotionEvent(xdisplay(), -1, x, y, CurrentTime);
  XFlush(xdisplay());
}

// Without letting the application see the events in between: a press and
// release as quick as a device can make them.
static void raw_button(bool pressed) {
  XTestFakeButtonEvent(xdisplay(), 1, pressed ? True : False, CurrentTime);
  XFlush(xdisplay());
}

void click_at(int x, int y) {
  pointer_move(x, y);
  raw_button(true);
  raw_button(false);
}

void press_with_control(const char* name) {
  const KeySym sym = XStringToKeysym(name);
  // Control goes down first and up last, so both events of the key carry the modifier.
  key(XK_Control_L, true);
  key(sym, true);
  key(sym, false);
  key(XK_Control_L, false);
  XFlush(xdisplay());
}

}  // namespace kalmora::testing
