/*
 * Cuts holes into the windows above a parent, where the parent's page has named boxes, so that the
 * parent shows and takes input there. A message from the page replaces the boxes stored on the
 * parent's NativeWindow, and its child windows are cut again. Moves, resizes and maps come in
 * through refresh_overlays, which works from the stored boxes without asking the page. Each cut
 * starts from the child's whole rectangle, so old holes do not pile up.
 */
#include "window/overlay.h"

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "base/gobject_ptr.h"
#include "bridge/bridge.h"
#include "threads/main_thread.h"
#include "webview/kept_page.h"
#include "window/native_shape.h"
#include "window/window_registry.h"

namespace kalmora::shell {
namespace {

constexpr const char* kOverlayHandler = "kalmora_overlay";

// Owns the region until the end of the scope. It must not be copied, as both copies would destroy
// the same region.
struct CairoRegion {
  cairo_region_t* region = cairo_region_create();
  ~CairoRegion() { cairo_region_destroy(region); }
};

// Asks a window for a fresh frame now and twice more shortly after.
void redraw_soon(GtkWidget* window) {
  gtk_widget_queue_draw(window);
  // Delays are in milliseconds. Each timer holds a reference to the window until it has fired, so
  // the pointer stays valid if the window is destroyed meanwhile.
  for (guint delay : {60u, 300u})
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, delay,
        [](gpointer w) -> gboolean {
          gtk_widget_queue_draw(GTK_WIDGET(w));
          return G_SOURCE_REMOVE;
        },
        g_object_ref(window), g_object_unref);
}

// The region a shape change uncovers is not reliably repainted on its own (a
// busy web view can miss the exposure): ask both windows for fresh frames.
void set_window_shape(GtkWidget* parent, GtkWidget* window, const cairo_region_t* region) {
  // A window not yet realized has no GDK window and is left unshaped; the refresh on map catches
  // up.
  if (GdkWindow* gdk = gtk_widget_get_window(window)) set_native_window_shape(gdk, region);
  redraw_soon(parent);
  redraw_soon(window);
}

bool screen_origin(GtkWidget* window, int& x, int& y) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  if (!gdk) return false;
  gdk_window_get_origin(gdk, &x, &y);
  return true;
}

// Cuts the parent's overlay boxes out of one child window.
void apply_to_child(NativeWindow& parent, NativeWindow& child) {
  if (!child.window) return;
  int px = 0, py = 0, cx = 0, cy = 0;
  // With no boxes, or no position to measure from, the child gets its plain rectangle back, which
  // also closes earlier holes.
  if (parent.overlay_boxes.empty() || !screen_origin(parent.window, px, py) ||
      !screen_origin(child.window, cx, cy)) {
    set_window_shape(parent.window, child.window, nullptr);
    return;
  }
  int w = gtk_widget_get_allocated_width(child.window);
  int h = gtk_widget_get_allocated_height(child.window);
  cairo_rectangle_int_t whole{0, 0, w, h};
  CairoRegion shape;
  cairo_region_union_rectangle(shape.region, &whole);
  for (const auto& box : parent.overlay_boxes) {
    // Boxes are relative to the parent and are moved by way of the screen into the child's
    // coordinates. With the parent at (100, 100) and the child at (300, 150), a box at (250, 80)
    // becomes a hole at (50, 30). Parts outside the child have no effect.
    cairo_rectangle_int_t hole{box.x + px - cx, box.y + py - cy, box.width, box.height};
    cairo_region_subtract_rectangle(shape.region, &hole);
  }
  set_window_shape(parent.window, child.window, shape.region);
}

void refresh_children_of(const std::string& parent_label) {
  auto& registry = WindowRegistry::instance();
  NativeWindow* parent = registry.native(parent_label);
  if (!parent || !parent->window) return;
  for (const auto& label : registry.labels()) {
    NativeWindow* child = registry.native(label);
    if (child && child->transient_parent == parent_label) apply_to_child(*parent, *child);
  }
}

void on_ucm_overlay_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                            gpointer data) {
  const std::string& label = *static_cast<std::string*>(data);
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  NativeWindow* n = WindowRegistry::instance().native(label);
  // Only a window's own kept page may cut holes into the windows above it.
  if (!n || n->kept_page.empty() || !shows_own_page(*n) || !jsc_value_is_string(message)) return;
  GCharPtr text(jsc_value_to_string(message));
  // Exceptions are off: malformed text gives a value that is not an array, so the list ends up
  // empty and the holes close.
  auto boxes = nlohmann::json::parse(text.get(), nullptr, false);
  n->overlay_boxes.clear();
  if (boxes.is_array())
    for (const auto& b : boxes)
      if (b.is_array() && b.size() == 4 &&
          std::all_of(b.begin(), b.end(), [](auto& v) { return v.is_number_integer(); }))
        n->overlay_boxes.push_back({b[0].template get<int>(), b[1].template get<int>(),
                                    b[2].template get<int>(), b[3].template get<int>()});
  refresh_children_of(label);
}

}  // namespace

void attach_overlay_channel(WebKitUserContentManager* ucm, const std::string& window_label) {
  main_thread::assert_current(__func__);
  // Registered in the bridge world only, so the page's own scripts do not see this handler.
  webkit_user_content_manager_register_script_message_handler_in_world(ucm, kOverlayHandler,
                                                                       kBridgeWorld);
  g_signal_connect_data(
      ucm, (std::string("script-message-received::") + kOverlayHandler).c_str(),
      G_CALLBACK(on_ucm_overlay_message), new std::string(window_label),
      [](gpointer p, GClosure*) { delete static_cast<std::string*>(p); }, GConnectFlags(0));
}

void refresh_overlays(const std::string& label) {
  main_thread::assert_current(__func__);
  NativeWindow* n = WindowRegistry::instance().native(label);
  if (!n) return;
  // A child has its parent's children cut again, itself among them; a window without a parent has
  // its own.
  refresh_children_of(n->transient_parent.empty() ? label : n->transient_parent);
}

}  // namespace kalmora::shell
