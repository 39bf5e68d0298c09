#include "webview/show_on_commit.h"

namespace kalmora::shell {
namespace {

void reveal(WebKitWebView* view) {
  g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                       reinterpret_cast<gpointer>(&reveal));
  GtkWidget* widget = GTK_WIDGET(view);
  gtk_widget_show(widget);
  // On mapping, the window gave the focus to nothing, the view being hidden.
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  if (GTK_IS_WINDOW(toplevel) && !gtk_window_get_focus(GTK_WINDOW(toplevel)))
    gtk_widget_grab_focus(widget);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) reveal(view);
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar*, GError*, gpointer) {
  reveal(view);
  return FALSE;  // WebKit still shows its error page
}

}  // namespace

void show_on_commit(WebKitWebView* view) {
  // The handlers carry reveal's address as their data, to find them again.
  auto tag = reinterpret_cast<gpointer>(&reveal);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), tag);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), tag);
}

}  // namespace kalmora::shell
