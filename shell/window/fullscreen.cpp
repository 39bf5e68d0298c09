#include "window/fullscreen.h"

#include "threads/main_thread.h"

namespace kalmora::shell {
namespace {

// The engine carries on with the page's side of the change after these: they
// return FALSE.
gboolean on_webview_enter_fullscreen(WebKitWebView*, gpointer window) {
  gtk_window_fullscreen(GTK_WINDOW(window));
  return FALSE;
}

gboolean on_webview_leave_fullscreen(WebKitWebView*, gpointer window) {
  gtk_window_unfullscreen(GTK_WINDOW(window));
  return FALSE;
}

gboolean on_window_window_state_event(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  if (event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)
    (*static_cast<FullscreenChanged*>(data))(
        (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  return FALSE;
}

}  // namespace

void attach_fullscreen(GtkWidget* window, WebKitWebView* webview, FullscreenChanged changed) {
  main_thread::assert_current(__func__);
  // The web view lives inside the window, so the window outlives its signals.
  g_signal_connect(webview, "enter-fullscreen", G_CALLBACK(on_webview_enter_fullscreen), window);
  g_signal_connect(webview, "leave-fullscreen", G_CALLBACK(on_webview_leave_fullscreen), window);
  g_signal_connect_data(
      window, "window-state-event", G_CALLBACK(on_window_window_state_event),
      new FullscreenChanged(std::move(changed)),
      [](gpointer p, GClosure*) { delete static_cast<FullscreenChanged*>(p); }, GConnectFlags(0));
}

}  // namespace kalmora::shell
