/*
 * Carries out calls on a window label as GTK work on the main thread. Queries go through
 * query_native, which waits and returns an error when there is no window; changes go through
 * change_native, which queues the work and drops it silently in that case. Both find the window
 * only when the work runs, so a handle never holds a pointer that could go stale. The geometry
 * queries multiply GTK's logical pixels by the scale factor, while set_position and set_size take
 * logical values and pass them to the placement code. evaluate_with_result stands apart: it starts
 * directly on the main thread and reports through a callback.
 */
#include "window/window.h"

#include <cmath>

#include "base/gobject_ptr.h"
#include "threads/main_thread.h"
#include "webview/kept_page.h"
#include "webview/standing_scripts.h"
#include "window/window_drag.h"
#include "window/window_registry.h"

namespace kalmora::shell {
namespace {

const char* const kGone = "the window is gone";

// Runs `f(native)` on the main thread and waits; an error when the window is
// not (or no longer) there.
template <class T, class F>
Result<T> query_native(const std::string& label, F f) {
  return main_thread::query([label, f]() -> Result<T> {
    NativeWindow* n = WindowRegistry::instance().native(label);
    // A label that is reserved but not yet built has a record whose window is null, so both are
    // tested.
    if (!n || !n->window) return Error{kGone};
    return f(*n);
  });
}

// Hands `f(native)` to the main thread without waiting; ignored when gone.
template <class F>
void change_native(const std::string& label, F f) {
  // The label and `f` are copied into the task, because the caller may have returned long before
  // it runs.
  main_thread::post([label, f]() {
    NativeWindow* n = WindowRegistry::instance().native(label);
    if (n && n->window) f(*n);
  });
}

GtkWindow* win(NativeWindow& n) { return GTK_WINDOW(n.window); }
int scale(NativeWindow& n) { return gtk_widget_get_scale_factor(n.window); }

// There is no GdkWindow before the widget is realised; the empty state then makes the queries
// built on this answer false instead of failing.
GdkWindowState gdk_state(NativeWindow& n) {
  GdkWindow* w = gtk_widget_get_window(n.window);
  return w ? gdk_window_get_state(w) : GdkWindowState(0);
}

}  // namespace

// A window at 100,50 on a display with scale 2 is reported at 200,100.
Result<PhysicalPosition> Window::outer_position() const {
  return query_native<PhysicalPosition>(label_, [](NativeWindow& n) -> Result<PhysicalPosition> {
    int x = 0, y = 0;
    gtk_window_get_position(win(n), &x, &y);
    return PhysicalPosition{x * scale(n), y * scale(n)};
  });
}

// The origin is that of the window's own area, inside any frame the window manager draws, and it
// exists only once the window is realised; hence the separate error.
Result<PhysicalPosition> Window::inner_position() const {
  return query_native<PhysicalPosition>(label_, [](NativeWindow& n) -> Result<PhysicalPosition> {
    GdkWindow* w = gtk_widget_get_window(n.window);
    if (!w) return Error{"the window is not realised"};
    int x = 0, y = 0;
    gdk_window_get_origin(w, &x, &y);
    return PhysicalPosition{x * scale(n), y * scale(n)};
  });
}

Result<PhysicalSize> Window::inner_size() const {
  return query_native<PhysicalSize>(label_, [](NativeWindow& n) -> Result<PhysicalSize> {
    int w = 0, h = 0;
    gtk_window_get_size(win(n), &w, &h);
    return PhysicalSize{std::uint32_t(w * scale(n)), std::uint32_t(h * scale(n))};
  });
}

// The frame extents include the window manager's decorations. Before realisation there is no frame
// to measure, so the plain window size stands in.
Result<PhysicalSize> Window::outer_size() const {
  return query_native<PhysicalSize>(label_, [](NativeWindow& n) -> Result<PhysicalSize> {
    GdkWindow* w = gtk_widget_get_window(n.window);
    int width = 0, height = 0;
    if (w) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(w, &frame);
      width = frame.width;
      height = frame.height;
    } else {
      gtk_window_get_size(win(n), &width, &height);
    }
    return PhysicalSize{std::uint32_t(width * scale(n)), std::uint32_t(height * scale(n))};
  });
}

Result<double> Window::scale_factor() const {
  return query_native<double>(label_,
                              [](NativeWindow& n) -> Result<double> { return double(scale(n)); });
}

Result<bool> Window::is_visible() const {
  return query_native<bool>(label_, [](NativeWindow& n) -> Result<bool> {
    // This is the widget's show flag: a minimised window still counts as visible.
    return bool(gtk_widget_get_visible(n.window));
  });
}

Result<bool> Window::is_maximized() const {
  return query_native<bool>(label_, [](NativeWindow& n) -> Result<bool> {
    return bool(gtk_window_is_maximized(win(n)));
  });
}

Result<bool> Window::is_minimized() const {
  return query_native<bool>(label_, [](NativeWindow& n) -> Result<bool> {
    // Reflects what the window manager last reported, so a minimize() requested just before may
    // not show yet.
    return (gdk_state(n) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}

Result<bool> Window::is_focused() const {
  return query_native<bool>(label_, [](NativeWindow& n) -> Result<bool> {
    return bool(gtk_window_has_toplevel_focus(win(n)));
  });
}

Result<bool> Window::is_fullscreen() const {
  return query_native<bool>(label_, [](NativeWindow& n) -> Result<bool> {
    return (gdk_state(n) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  });
}

Result<bool> Window::is_decorated() const {
  return query_native<bool>(label_, [](NativeWindow& n) -> Result<bool> {
    return bool(gtk_window_get_decorated(win(n)));
  });
}

Result<bool> Window::is_resizable() const {
  return query_native<bool>(label_, [](NativeWindow& n) -> Result<bool> {
    return bool(gtk_window_get_resizable(win(n)));
  });
}

Result<bool> Window::is_always_on_top() const {
  return query_native<bool>(label_, [](NativeWindow& n) -> Result<bool> {
    return (gdk_state(n) & GDK_WINDOW_STATE_ABOVE) != 0;
  });
}

Result<bool> Window::is_closable() const {
  return query_native<bool>(label_, [](NativeWindow& n) -> Result<bool> {
    return bool(gtk_window_get_deletable(win(n)));
  });
}

Result<bool> Window::is_enabled() const {
  return query_native<bool>(label_, [](NativeWindow& n) -> Result<bool> {
    return bool(gtk_widget_get_sensitive(n.window));
  });
}

Result<std::string> Window::title() const {
  return query_native<std::string>(label_, [](NativeWindow& n) -> Result<std::string> {
    // GTK returns null when no title was set; callers get an empty string.
    const char* t = gtk_window_get_title(win(n));
    return std::string(t ? t : "");
  });
}

Result<std::string> Window::url() const {
  return query_native<std::string>(label_, [](NativeWindow& n) -> Result<std::string> {
    const char* u = n.webview ? webkit_web_view_get_uri(n.webview) : nullptr;
    return std::string(u ? u : "");
  });
}

// Rounds to the nearest pixel, so 10.6 becomes 11. Going through place_window_at records the
// request, otherwise a window with held placement would be put back at its old position.
void Window::set_position(LogicalPosition p) const {
  change_native(label_, [p](NativeWindow& n) {
    place_window_at(n, int(std::lround(p.x)), int(std::lround(p.y)));
  });
}

void Window::set_size(LogicalSize s) const {
  change_native(label_, [s](NativeWindow& n) {
    // GTK accepts only positive sizes: a width of 0.4 rounds to 0 and is raised to 1.
    size_window_to(n, std::max(1, int(std::lround(s.width))),
                   std::max(1, int(std::lround(s.height))));
  });
}

void Window::set_title(std::string title) const {
  change_native(label_, [title](NativeWindow& n) { gtk_window_set_title(win(n), title.c_str()); });
}

void Window::set_fullscreen(bool on) const {
  change_native(label_, [on](NativeWindow& n) {
    on ? gtk_window_fullscreen(win(n)) : gtk_window_unfullscreen(win(n));
  });
}

void Window::show() const {
  // The window alone: its web view may be waiting for its first document.
  change_native(label_, [](NativeWindow& n) { gtk_widget_show(n.window); });
}

void Window::hide() const {
  change_native(label_, [](NativeWindow& n) { gtk_widget_hide(n.window); });
}

void Window::focus() const {
  // Presenting also shows a hidden window and restores a minimised one, besides asking for focus.
  change_native(label_, [](NativeWindow& n) { gtk_window_present(win(n)); });
}

void Window::center() const {
  change_native(label_, [](NativeWindow& n) {
    GdkDisplay* display = gtk_widget_get_display(n.window);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Some displays name no primary monitor; the first one is used then, and without any monitor
    // the window stays where it is.
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int w = 0, h = 0;
    gtk_window_get_size(win(n), &w, &h);
    // The work area leaves out panels, and its offset must be added back. For an area at 0,30 of
    // 1920x1050 and a window of 800x600, this gives x = 560 and y = 30 + 225 = 255.
    gtk_window_move(win(n), area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
  });
}

void Window::minimize() const {
  change_native(label_, [](NativeWindow& n) { gtk_window_iconify(win(n)); });
}

void Window::maximize() const {
  change_native(label_, [](NativeWindow& n) { gtk_window_maximize(win(n)); });
}

void Window::unmaximize() const {
  change_native(label_, [](NativeWindow& n) { gtk_window_unmaximize(win(n)); });
}

void Window::toggle_maximize() const {
  change_native(label_, [](NativeWindow& n) {
    // The state is read when the task runs, not when the caller asked.
    gtk_window_is_maximized(win(n)) ? gtk_window_unmaximize(win(n)) : gtk_window_maximize(win(n));
  });
}

void Window::start_dragging() const {
  // Posted without change_native because start_window_drag looks the label up itself and ignores a
  // missing window.
  main_thread::post([label = label_] { start_window_drag(label); });
}

void Window::close() const {
  // GTK delivers the close request from a later turn of the main loop, so the window still exists
  // when this task ends.
  change_native(label_, [](NativeWindow& n) { gtk_window_close(win(n)); });
}

void Window::destroy() const {
  change_native(label_, [](NativeWindow& n) { gtk_widget_destroy(n.window); });
}

void Window::eval(std::string script) const {
  change_native(label_, [script](NativeWindow& n) {
    // A script that arrives while another page is shown is dropped, not kept for later. No
    // callback is passed, so its result and any error are discarded.
    if (n.webview && shows_own_page(n))
      webkit_web_view_evaluate_javascript(n.webview, script.c_str(), gssize(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
  });
}

void Window::eval_standing(std::string key, std::string script) const {
  change_native(label_, [key = std::move(key), script = std::move(script)](NativeWindow& n) {
    set_standing_script(n, key, script);
  });
}

// `done` runs before this returns when there is no web view, and otherwise later from the main
// loop; callers must cope with both.
void Window::evaluate_with_result(const std::string& script,
                                  std::function<void(Result<std::string>)> done,
                                  const char* world) const {
  main_thread::assert_current(__func__);
  NativeWindow* n = WindowRegistry::instance().native(label_);
  if (!n || !n->webview) {
    done(Error{kGone});
    return;
  }
  // The C callback can carry only a pointer, so the function moves to the heap. GTK-style async
  // calls finish exactly once, also on failure, and the unique_ptr there takes ownership back and
  // frees it on each return path.
  auto* slot = new std::function<void(Result<std::string>)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      n->webview, script.c_str(), gssize(script.size()), nullptr, world, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        std::unique_ptr<std::function<void(Result<std::string>)>> cb(
            static_cast<std::function<void(Result<std::string>)>*>(data));
        GErrorSlot err;
        auto value =
            GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), res, err.out()));
        if (!value) {
          (*cb)(Error{err.message()});
          return;
        }
        // JSON has no undefined, so a script that returns nothing yields the text null, which
        // still parses.
        if (jsc_value_is_undefined(value.get())) {
          (*cb)(std::string("null"));
          return;
        }
        // Conversion can give no string, as for a function, and falls back to null as well.
        GCharPtr json(jsc_value_to_json(value.get(), 0));
        (*cb)(std::string(json ? json.get() : "null"));
      },
      slot);
}

}  // namespace kalmora::shell
