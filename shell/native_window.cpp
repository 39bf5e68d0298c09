// Creation of a window's GTK objects and the translation of its GTK signals
// into window events. Main thread only.

#include <gtk/gtk.h>

#include <cmath>

#include "shell/app_core.h"
#include "shell/fullscreen.h"
#include "shell/overlay.h"
#include "shell/scheme.h"
#include "shell/webview.h"
#include "shell/window_registry.h"

namespace kalmora::shell {
namespace {

// Shared by the signal handlers of one window. It holds the label and not a NativeWindow pointer,
// so each event looks the entry up afresh and is dropped once the entry is gone.
struct WindowData {
  AppCore* core;
  std::string label;
};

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
  int scale = gtk_widget_get_scale_factor(widget);
  int x = 0, y = 0, w = 0, h = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
  // GTK gives logical pixels, while events carry physical ones. At scale 2, position (100, 50) and
  // size 800 by 600 become (200, 100) and 1600 by 1200.
  PhysicalPosition pos{x * scale, y * scale};
  PhysicalSize size{std::uint32_t(w * scale), std::uint32_t(h * scale)};
  // The first event counts as both moved and resized, as there is nothing to compare with. Later
  // ones are compared in physical pixels, so a change of scale alone can count as either.
  bool moved = !n->has_geometry || pos.x != n->last_position.x || pos.y != n->last_position.y;
  bool resized =
      !n->has_geometry || size.width != n->last_size.width || size.height != n->last_size.height;
  // Stored before any handler runs, so if a handler causes another configure event, that one is
  // compared with the new geometry and does not repeat this change.
  n->has_geometry = true;
  n->last_position = pos;
  n->last_size = size;
  if (moved || resized) refresh_overlays(d->label);
  if (resized) deliver(d->label, {WindowEvent::Kind::Resized, pos, size});
  if (moved) deliver(d->label, {WindowEvent::Kind::Moved, pos, size});
  return FALSE;
}

// Handlers hear of the request but have no say in it: the window's destruction follows and leads
// to on_window_destroy().
gboolean on_window_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(static_cast<WindowData*>(data)->label, {WindowEvent::Kind::CloseRequested, {}, {}});
  return FALSE;  // let GTK destroy the window
}

gboolean on_window_focus_in_event(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(static_cast<WindowData*>(data)->label, {WindowEvent::Kind::Focused, {}, {}});
  return FALSE;
}

gboolean on_window_focus_out_event(GtkWidget*, GdkEvent*, gpointer data) {
  deliver(static_cast<WindowData*>(data)->label, {WindowEvent::Kind::Unfocused, {}, {}});
  return FALSE;
}

void on_window_map(GtkWidget*, gpointer data) {
  refresh_overlays(static_cast<WindowData*>(data)->label);
}

void on_window_notify_scale_factor(GObject*, GParamSpec*, gpointer data) {
  deliver(static_cast<WindowData*>(data)->label, {WindowEvent::Kind::ScaleFactorChanged, {}, {}});
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* d = static_cast<WindowData*>(data);
  // Delivered before the entry is removed, since deliver() finds the handlers through the
  // registry.
  deliver(d->label, {WindowEvent::Kind::Destroyed, {}, {}});
  std::size_t remaining = WindowRegistry::instance().remove(d->label);
  // Closing the last window ends the main loop. `finished` is set even when no loop is running,
  // where gtk_main_quit() would have nothing to quit.
  if (remaining == 0) {
    d->core->finished = true;
    if (gtk_main_level() > 0) gtk_main_quit();
  }
}

std::string page_uri(const WebviewPage& page) {
  return page.kind == WebviewPage::Kind::App ? app_url(page.value) : page.value;
}

}  // namespace

void create_native_window(AppCore& core, const WindowSettings& s) {
  NativeWindow* n = WindowRegistry::instance().native(s.label);
  // The registry entry must exist beforehand; without one, or when its window is already made, the
  // call does nothing.
  if (!n || n->window) return;

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  n->window = widget;
  gtk_window_set_title(window, s.title.c_str());
  // Rounded because GTK takes whole pixels: 800.5 gives 801.
  if (s.inner_size)
    gtk_window_set_default_size(window, int(std::lround(s.inner_size->width)),
                                int(std::lround(s.inner_size->height)));
  if (s.min_inner_size) {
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
  // The parent must already have its GTK window; otherwise this one is made without a parent and
  // `transient_parent` is left as it was.
  if (s.transient_for)
    if (NativeWindow* parent = WindowRegistry::instance().native(*s.transient_for);
        parent && parent->window) {
      gtk_window_set_transient_for(window, GTK_WINDOW(parent->window));
      n->transient_parent = *s.transient_for;
    }
  // An explicit position wins over `centered`.
  if (s.position)
    gtk_window_move(window, int(std::lround(s.position->x)), int(std::lround(s.position->y)));
  else if (s.centered)
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);

  // Owned by the "destroy" connection alone, whose closure notifier deletes it. The other
  // connections only borrow it; a notifier on a second one would free it twice.
  auto* data = new WindowData{&core, s.label};
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_window_configure_event), data);
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_window_delete_event), data);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_window_focus_in_event), data);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_window_focus_out_event), data);
  g_signal_connect(widget, "map", G_CALLBACK(on_window_map), data);
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(on_window_notify_scale_factor), data);
  g_signal_connect_data(
      widget, "destroy", G_CALLBACK(on_window_destroy), data,
      [](gpointer p, GClosure*) { delete static_cast<WindowData*>(p); }, GConnectFlags(0));

  WebKitWebView* webview = create_webview(core, s.label, s.label);
  n->webview = webview;
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(webview));
  // The label is captured by copy, as the callback can run after `s` is gone.
  attach_fullscreen(widget, webview, [label = s.label](bool on) {
    deliver(
        label,
        {on ? WindowEvent::Kind::EnteredFullscreen : WindowEvent::Kind::LeftFullscreen, {}, {}});
  });
  // Shown even when the window is to stay hidden, so that a later show of the window alone brings
  // up the page.
  gtk_widget_show(GTK_WIDGET(webview));
  webkit_web_view_load_uri(webview, page_uri(s.page).c_str());

  if (s.visible) {
    gtk_widget_show(widget);
    if (s.focused) {
      gtk_window_present(window);
      gtk_widget_grab_focus(GTK_WIDGET(webview));
    }
  }
}

}  // namespace kalmora::shell
