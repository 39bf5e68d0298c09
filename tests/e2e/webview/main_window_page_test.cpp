// The main window keeps the chrome page: a script, a link, a form or a drop
// cannot load anything else into it, and only its page may cut overlay
// regions out of the windows above it.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "bridge/bridge.h"
#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/page_helpers.h"
#include "window/window_registry.h"

// Last: Xlib defines macros (Status, None, ...) that clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace kalmora::testing {
namespace {

const std::string kChrome = "kalmora-app://localhost/shell.html";

struct Navigation {
  const char* name;
  const char* script;  // {URL} is an outside page
};

const Navigation kNavigations[] = {
    {"location", "location.href = '{URL}';"},
    {"location of the app origin", "location.href = 'newtab.html';"},
    {"link",
     "const a = document.createElement('a'); a.href = '{URL}';"
     "document.body.appendChild(a); a.click();"},
    {"form",
     "const f = document.createElement('form'); f.action = '{URL}';"
     "document.body.appendChild(f); f.submit();"},
    {"window.open into itself", "window.open('{URL}', '_self');"},
    {"new window", "window.open('{URL}');"},
    {"file", "location.href = 'file:///etc/hostname';"},
};

std::string with_url(std::string script, const std::string& url) {
  for (auto at = script.find("{URL}"); at != std::string::npos; at = script.find("{URL}"))
    script.replace(at, 5, url);
  return script;
}

TEST(MainWindowPage, RefusesEveryNavigationAndKeepsServingTheBackend) {
  LoopbackServer server;
  server.serve("/elsewhere.html", "<!doctype html><title>elsewhere</title>");
  Browser browser;
  wait_for_first_tab(browser);
  mark_page(browser, "main");
  for (const Navigation& nav : kNavigations) {
    SCOPED_TRACE(nav.name);
    ASSERT_EQ(page_eval(browser, "main",
                        with_url(nav.script, server.url("/elsewhere.html")) + " return true;"),
              true);
    pump_for(700ms);
    EXPECT_EQ(page_eval(browser, "main", "return !!window.__stale && location.href"), kChrome);
    EXPECT_EQ(browser.app().window_labels(), (std::vector<std::string>{"main", "tab-1"}));
  }
  // The backend's callbacks still reach the chrome page.
  ASSERT_TRUE(query(browser, "create_tab").is_object());
  EXPECT_TRUE(wait_until([&] {
    return page_eval(browser, "main", "return document.querySelectorAll('#tabrow .tab').length") ==
           2;
  }));
}

TEST(MainWindowPage, OverlayRegionsComeFromTheChromePageOnly) {
  Browser browser;
  wait_for_first_tab(browser);
  // A tab's page reports a region the way the chrome page does.
  auto posted = browser.eval(
      "tab-1", "window.webkit.messageHandlers.kalmora_overlay.postMessage('[[0,0,500,500]]');", 15s,
      shell::kBridgeWorld);
  ASSERT_TRUE(posted) << posted.error();
  pump_for(300ms);
  EXPECT_TRUE(shell::WindowRegistry::instance().native("tab-1")->overlay_boxes.empty());

  // The chrome page's own region (its open menu) is taken.
  ASSERT_EQ(page_eval(browser, "main", R"(
    const d = document.createElement('div');
    d.setAttribute('data-overlay-region', '');
    d.style.cssText = 'position:fixed;left:10px;top:100px;width:50px;height:50px';
    document.body.appendChild(d);
    return true;)"),
            true);
  EXPECT_TRUE(wait_until(
      [] { return !shell::WindowRegistry::instance().native("main")->overlay_boxes.empty(); }));
}

// ---- a real drag and drop, with the pointer of the X server ----------------

Display* xdisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

void on_source_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                             gpointer uri) {
  const gchar* uris[] = {static_cast<const gchar*>(uri), nullptr};
  gtk_selection_data_set_uris(data, const_cast<gchar**>(uris));
}

// A small window at (x, y) that offers `uri` when dragged.
GtkWidget* drag_source(const std::string& uri, int x, int y) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_window_set_default_size(GTK_WINDOW(window), 80, 80);
  gtk_window_move(GTK_WINDOW(window), x, y);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect_data(
      box, "drag-data-get", G_CALLBACK(on_source_drag_data_get), g_strdup(uri.c_str()),
      [](gpointer p, GClosure*) { g_free(p); }, GConnectFlags(0));
  gtk_widget_show_all(window);
  return window;
}

void drag(int from_x, int from_y, int to_x, int to_y) {
  Display* d = xdisplay();
  XTestFakeMotionEvent(d, -1, from_x, from_y, CurrentTime);
  XFlush(d);
  pump_for(200ms);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XFlush(d);
  pump_for(200ms);
  for (int i = 1; i <= 20; ++i) {
    XTestFakeMotionEvent(d, -1, from_x + (to_x - from_x) * i / 20,
                         from_y + (to_y - from_y) * i / 20, CurrentTime);
    XFlush(d);
    pump_for(40ms);
  }
  pump_for(300ms);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XFlush(d);
  pump_for(500ms);
}

// Drops a link onto the middle of window `label`.
void drop_link_on(const Browser& browser, const std::string& label, const std::string& uri) {
  GtkWidget* source = drag_source(uri, 0, 0);
  ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(source); }));
  pump_for(300ms);
  int sx = 0, sy = 0;
  gdk_window_get_origin(gtk_widget_get_window(source), &sx, &sy);
  auto target = browser.app().get_window(label);
  auto pos = target->inner_position().value();
  auto size = target->inner_size().value();
  drag(sx + 40, sy + 40, pos.x + int(size.width) / 2, pos.y + int(size.height) / 2);
  gtk_widget_destroy(source);
}

TEST(MainWindowPage, RefusesADroppedLinkThatAnOrdinaryWindowFollows) {
  LoopbackServer server;
  server.serve("/dropped.html", "<!doctype html><title>dropped</title>");
  server.serve("/plain.html", "<!doctype html><title>plain</title><body style='height:100%'>");
  Browser browser;
  wait_for_first_tab(browser);
  // Out of the way of the drop: the tab covers the main window below the band.
  ASSERT_EQ(query(browser, "switch_tab", {{"tabId", "none"}}), nullptr);
  ASSERT_TRUE(wait_until([&] { return !is_visible(browser, "tab-1"); }));

  // An ordinary window follows the drop: the drag really works.
  shell::WindowSettings plain;
  plain.label = "plain";
  plain.page = shell::WebviewPage::external(server.url("/plain.html"));
  plain.inner_size = shell::LogicalSize{300, 300};
  plain.position = shell::LogicalPosition{150, 0};
  ASSERT_TRUE(browser.app().build_window(plain) && browser.wait_for_load("plain"));
  drop_link_on(browser, "plain", server.url("/dropped.html"));
  EXPECT_TRUE(wait_for_url(browser, "plain", server.url("/dropped.html"), 5s));
  browser.app().get_window("plain")->destroy();
  pump_for(300ms);

  mark_page(browser, "main");
  drop_link_on(browser, "main", server.url("/dropped.html"));
  pump_for(700ms);
  EXPECT_EQ(page_eval(browser, "main", "return !!window.__stale && location.href"), kChrome);
}

}  // namespace
}  // namespace kalmora::testing
