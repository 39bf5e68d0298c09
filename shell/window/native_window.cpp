// Creation of a window's GTK objects and the translation of its GTK signals
// into window events. Main thread only.

#include <gtk/gtk.h>

#include <cmath>
#include <string_view>

#include "app/app_core.h"
#include "base/gobject_ptr.h"
#include "origin/scheme.h"
#include "threads/main_thread.h"
#include "webview/kept_page.h"
#include "webview/shared_process.h"
#include "webview/show_on_commit.h"
#include "webview/standing_scripts.h"
#include "webview/webview.h"
#include "window/fullscreen.h"
#include "window/overlay.h"
#include "window/window_registry.h"

namespace kalmora::shell {
namespace {

// What the window's signal handlers need. They all borrow one instance, which the "destroy"
// connection owns and frees. It carries the label and not the NativeWindow, so each handler looks
// the window up afresh and finds nothing once the label has been removed.
struct WindowData {
  AppCore* core;
  std::string label;
};

// Hands an event to the handlers registered for the label, in their order. An event for a label no
// longer in the registry is dropped.
void deliver(const std::string& label, const WindowEvent& event) {
  NativeWindow* n = WindowRegistry::instance().native(label);
  if (!n) return;
  // A handler may register another; iterate over a copy.
  auto handlers = n->handlers;
  for (auto& h : handlers) h(event);
}

gboolean on_window_configure_event(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* d = static_cast<WindowData*>(data);
  NativeWindow* n = WindowRegistry::instance().native(d->label);
  if (!n) return FALSE;
  // GTK answers in logical pixels, while window events carry physical ones. At scale 2, a window
  // of 800 by 600 at (100, 50) is reported as 1600 by 1200 at (200, 100).
  int scale = gtk_widget_get_scale_factor(widget);
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
  PhysicalPosition pos{x * scale, y * scale};
  PhysicalSize size{std::uint32_t(w * scale), std::uint32_t(h * scale)};
  // A configure event can arrive with nothing changed, so handlers hear only of a difference from
  // the last geometry. The first event counts as both moved and resized, even at (0, 0).
  bool moved = !n->has_geometry || pos.x != n->last_position.x || pos.y != n->last_position.y;
  bool resized =
      !n->has_geometry || size.width != n->last_size.width || size.height != n->last_size.height;
  // Recorded before the handlers run, so that a configure event they cause is compared with this
  // geometry and not with the one before it.
  n->has_geometry = true;
  n->last_position = pos;
  n->last_size = size;
  // The holes depend on where parent and child lie relative to each other and on the child's size,
  // so a change to either window means cutting them again.
  if (moved || resized) refresh_overlays(d->label);
  check_placement_soon(d->label);
  if (resized) deliver(d->label, {WindowEvent::Kind::Resized, pos, size});
  if (moved) deliver(d->label, {WindowEvent::Kind::Moved, pos, size});
  return FALSE;
}

// The event is notice only: handlers return nothing, so they cannot refuse the close through it.
gboolean on_window_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(static_cast<WindowData*>(data)->label, {WindowEvent::Kind::CloseRequested, {}, {}});
  return FALSE;  // let GTK destroy the window
}

// FALSE lets GTK's own handler run as well, which passes the focus on to the widget inside the
// window.
gboolean on_window_focus_in_event(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(static_cast<WindowData*>(data)->label, {WindowEvent::Kind::Focused, {}, {}});
  return FALSE;
}

gboolean on_window_focus_out_event(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(static_cast<WindowData*>(data)->label, {WindowEvent::Kind::Unfocused, {}, {}});
  return FALSE;
}

// A child window has no window-system counterpart to shape until it is realized, so boxes that
// came in earlier are applied to it here.
void on_window_map(GtkWidget*, gpointer data) {
  refresh_overlays(static_cast<WindowData*>(data)->label);
}

// The window manager has placed the window by now, as it sees fit.
gboolean on_window_map_event(GtkWidget*, GdkEvent*, gpointer data) {
  check_placement_soon(static_cast<WindowData*>(data)->label);
  return FALSE;
}

// attach_fullscreen connects a handler of its own to this signal; both return FALSE, so neither
// keeps the other from running.
gboolean on_window_window_state_event(GtkWidget*, GdkEventWindowState*, gpointer data) {
  check_placement_soon(static_cast<WindowData*>(data)->label);
  return FALSE;
}

void on_window_notify_scale_factor(GObject*, GParamSpec*, gpointer data) {
  // The event does not carry the new factor, and its position and size are zero; a handler that
  // needs the factor has to query it.
  deliver(static_cast<WindowData*>(data)->label, {WindowEvent::Kind::ScaleFactorChanged, {}, {}});
}

// Frees the label; the loop ends with the last window.
void forget_window(AppCore& core, const std::string& label) {
  std::size_t remaining = WindowRegistry::instance().remove(label);
  if (remaining == 0) {
    // The last window can go before gtk_main has started, when there is no loop to quit;
    // `finished` records the end in that case too.
    core.finished = true;
    if (gtk_main_level() > 0) gtk_main_quit();
  }
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* d = static_cast<WindowData*>(data);
  // Destroyed goes out while the label is still registered, since deliver finds the handlers
  // through the registry. After forget_window it would reach none.
  deliver(d->label, {WindowEvent::Kind::Destroyed, {}, {}});
  forget_window(*d->core, d->label);
}

// Rounds a position or a size to whole logical pixels, halves away from zero: 100.5 gives 101. An
// unset value stays unset and does not become (0, 0).
template <class T>
std::optional<HeldPlacement::Point> logical_point(const std::optional<T>& value) {
  if (!value) return std::nullopt;
  if constexpr (std::is_same_v<T, LogicalPosition>)
    return HeldPlacement::Point{int(std::lround(value->x)), int(std::lround(value->y))};
  else
    return HeldPlacement::Point{int(std::lround(value->width)), int(std::lround(value->height))};
}

// The X server fills the window with this before the toolkit's first frame.
void on_window_realize(GtkWidget* window, gpointer data) {
  // The GDK window exists only from realize on, hence the signal. GTK 3 marks this call as
  // deprecated, so the warning is silenced around it.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_rgba(gtk_widget_get_window(window), static_cast<GdkRGBA*>(data));
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// Once a document is in, an outside one that sets no background of its own
// shows the web's white, as in any browser; application pages keep the
// window's colour, so moving between them never flashes.
void on_webview_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer colour) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(webview);
  static const GdkRGBA white{1, 1, 1, 1};
  // The URI may be null, which counts as an outside page.
  const bool app_page = uri && std::string_view(uri).starts_with(app_url(""));
  webkit_web_view_set_background_color(webview,
                                       app_page ? static_cast<GdkRGBA*>(colour) : &white);
}

// The colour the window shows before its web view paints.
void paint_background(GtkWidget* window, WebKitWebView* webview, const RgbColour& c) {
  // The colour goes to three places: the web view's background, the window's CSS, and the GDK
  // window once realized. A channel of 51 becomes 0.2 for GDK and the hex digits 33 for CSS.
  const GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0};
  webkit_web_view_set_background_color(webview, &rgba);
  // `rgba` ends with this function, so each connection owns a heap copy that is freed along with
  // it.
  g_signal_connect_data(
      webview, "load-changed", G_CALLBACK(on_webview_load_changed), gdk_rgba_copy(&rgba),
      [](gpointer p, GClosure*) { gdk_rgba_free(static_cast<GdkRGBA*>(p)); }, GConnectFlags(0));
  GCharPtr css(
      g_strdup_printf("window { background-color: #%02x%02x%02x; }", c.red, c.green, c.blue));
  auto provider = GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css.get(), -1, nullptr);
  // A provider added to one style context styles that widget alone, so other windows keep their
  // own colour.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                 GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_signal_connect_data(
      window, "realize", G_CALLBACK(on_window_realize), gdk_rgba_copy(&rgba),
      [](gpointer p, GClosure*) { gdk_rgba_free(static_cast<GdkRGBA*>(p)); }, GConnectFlags(0));
}

std::string page_uri(const WebviewPage& page) {
  return page.kind == WebviewPage::Kind::App ? app_url(page.value) : page.value;
}

}  // namespace

// Builds the window for a label that is already registered but has no GTK window yet. If the label
// has been removed meanwhile, or its window exists, nothing happens.
void create_native_window(AppCore& core, const WindowSettings& s) {
  main_thread::assert_current(__func__);
  NativeWindow* n = WindowRegistry::instance().native(s.label);
  if (!n || n->window) return;
  NativeWindow* parent =
      s.transient_for ? WindowRegistry::instance().native(*s.transient_for) : nullptr;
  if (s.destroy_with_parent && (!parent || !parent->window)) {
    // Leaving through forget_window also ends the program if this was the last label.
    forget_window(core, s.label);  // it would outlive its parent
    return;
  }

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  n->window = widget;
  gtk_window_set_title(window, s.title.c_str());
  if (s.inner_size)
    gtk_window_set_default_size(window, int(std::lround(s.inner_size->width)),
                                int(std::lround(s.inner_size->height)));
  if (s.min_inner_size) {
    // Only the minimum size is flagged as set, so GTK ignores the other zeroed fields.
    GdkGeometry hints{};
    hints.min_width = int(std::lround(s.min_inner_size->width));
    hints.min_height = int(std::lround(s.min_inner_size->height));
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(window, s.resizable);
  gtk_window_set_decorated(window, s.decorations);
  gtk_window_set_skip_taskbar_hint(window, s.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, s.skip_taskbar);
  gtk_window_set_focus_on_map(window, s.focused);
  if (parent && parent->window) {
    gtk_window_set_transient_for(window, GTK_WINDOW(parent->window));
    gtk_window_set_destroy_with_parent(window, s.destroy_with_parent);
    // Set only when the parent window exists; overlay.cpp finds a parent's children by this label.
    n->transient_parent = *s.transient_for;
  }
  // An explicit position wins over `centered`. With neither, the window manager chooses.
  if (s.position)
    gtk_window_move(window, int(std::lround(s.position->x)), int(std::lround(s.position->y)));
  else if (s.centered)
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  n->placement.enabled = s.keep_placement;
  // Rounded just as in the calls above, so the values held match what GTK was asked for.
  hold_initial_placement(*n, logical_point(s.position), logical_point(s.inner_size));

  auto* data = new WindowData{&core, s.label};
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_window_configure_event), data);
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_window_delete_event), data);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_window_focus_in_event), data);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_window_focus_out_event), data);
  g_signal_connect(widget, "map", G_CALLBACK(on_window_map), data);
  g_signal_connect(widget, "map-event", G_CALLBACK(on_window_map_event), data);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(on_window_window_state_event), data);
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(on_window_notify_scale_factor), data);
  g_signal_connect_data(
      widget, "destroy", G_CALLBACK(on_window_destroy), data,
      [](gpointer p, GClosure*) { delete static_cast<WindowData*>(p); }, GConnectFlags(0));

  // An outside page never joins the shared process, even if the settings ask for it.
  const bool joins_shared_process = s.shared_process && s.page.kind == WebviewPage::Kind::App;
  WebKitWebView* webview =
      create_webview(core, s.label, s.label, joins_shared_process, s.composited);
  n->webview = webview;
  if (joins_shared_process) on_member_departure(webview, s.on_leave_app_origin);
  if (s.background) paint_background(widget, webview, *s.background);
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(webview));
  // The label is captured by value because the callback outlives `s`.
  attach_fullscreen(widget, webview, [label = s.label](bool on) {
    deliver(
        label,
        {on ? WindowEvent::Kind::EnteredFullscreen : WindowEvent::Kind::LeftFullscreen, {}, {}});
  });
  if (joins_shared_process)
    show_on_commit(webview);
  else
    gtk_widget_show(GTK_WIDGET(webview));
  if (s.keep_page) {
    // A kept page that is not empty is also what lets this window's page send overlay boxes.
    n->kept_page = page_uri(s.page);
    keep_page(webview, n->kept_page);
  }
  track_standing_scripts(webview, s.label);
  // Comes after everything that follows the view's loads is connected, so that no load event is
  // missed.
  webkit_web_view_load_uri(webview, page_uri(s.page).c_str());

  if (s.visible) {
    gtk_widget_show(widget);
    // A window that is not to be focused is only shown; presenting it would ask for the focus.
    if (s.focused) {
      gtk_window_present(window);
      gtk_widget_grab_focus(GTK_WIDGET(webview));
    }
  }
}

}  // namespace kalmora::shell
