/*
 * Answers questions about monitors and the pointer from GDK, converting its logical coordinates to
 * physical pixels. The monitor queries choose a GdkMonitor and pass it to `monitor_json`, which
 * turns a null monitor into JSON null; the window-based ones first look up the widget for a label
 * and fail when it is gone. Each public function asserts the main thread before it touches GDK,
 * which is not thread-safe.
 */
#include "groups/monitors.h"

#include <gtk/gtk.h>

#include "threads/main_thread.h"
#include "window/window_registry.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

// Origin and size are both multiplied by the monitor's own scale: 1920x1080 at x 1920 with scale 2
// becomes 3840x2160 at x 3840.
GdkRectangle physical_geometry(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  return {area.x * scale, area.y * scale, area.width * scale, area.height * scale};
}

json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return json();
  GdkRectangle area = physical_geometry(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  // GDK gives a null model when it does not know one, and a string cannot be built from a null
  // pointer, so the name becomes JSON null.
  return {{"name", model ? json(model) : json()},
          {"position", {{"x", area.x}, {"y", area.y}}},
          {"size", {{"width", area.width}, {"height", area.height}}},
          {"scaleFactor", double(gdk_monitor_get_scale_factor(monitor))}};
}

GtkWidget* toplevel(const std::string& label) {
  NativeWindow* n = WindowRegistry::instance().native(label);
  return n ? n->window : nullptr;
}

}  // namespace

json available_monitors() {
  main_thread::assert_current(__func__);
  GdkDisplay* display = gdk_display_get_default();
  json list = json::array();
  for (int i = 0, count = gdk_display_get_n_monitors(display); i < count; ++i)
    list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
  return list;
}

json primary_monitor() {
  main_thread::assert_current(__func__);
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // GDK may report no primary monitor; with no monitors at all the pointer stays null and so does
  // the answer.
  if (!monitor && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  return monitor_json(monitor);
}

json monitor_from_point(double x, double y) {
  main_thread::assert_current(__func__);
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0, count = gdk_display_get_n_monitors(display); i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle r = physical_geometry(monitor);
    // Right and bottom edges are exclusive: of two monitors 1920 wide at x 0 and x 1920, the point
    // x 1920 belongs to the second only.
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
      return monitor_json(monitor);
  }
  return json();
}

Result<json> current_monitor(const std::string& window_label) {
  main_thread::assert_current(__func__);
  GtkWidget* widget = toplevel(window_label);
  if (!widget) return Error{"the window is gone"};
  GdkWindow* window = gtk_widget_get_window(widget);
  // A widget has no GdkWindow until it is realized; that gives null rather than an error.
  if (!window) return json();
  return monitor_json(gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), window));
}

Result<PhysicalPosition> cursor_position(const std::string& window_label) {
  main_thread::assert_current(__func__);
  GtkWidget* widget = toplevel(window_label);
  if (!widget) return Error{"the window is gone"};
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return Error{"the display has no pointer"};
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The position is in logical pixels, so 100,50 in a window of scale 2 gives 200,100.
  int scale = gtk_widget_get_scale_factor(widget);
  return PhysicalPosition{x * scale, y * scale};
}

}  // namespace kalmora::shell
