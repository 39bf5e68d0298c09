// Which pages share a web process: tabs on built-in pages share one, while
// the chrome and every outside site keep their own. Shown the way a user
// would notice it: a page busy in a long script holds up exactly the pages
// of its own process.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/page_helpers.h"
#include "window/window_registry.h"

namespace kalmora::testing {
namespace {

constexpr int kBusyMs = 3000;

// Starts a script in `label` that keeps its process busy for a while and
// then notes when it stopped; does not wait for it.
void keep_busy(const Browser& b, const std::string& label) {
  b.app().get_window(label)->eval("window.__busyUntil = Date.now() + " + std::to_string(kBusyMs) +
                                  "; while (Date.now() < window.__busyUntil) {}");
}

// Whether `other` answered while `busy` was still in its loop: a page in
// the same process can only answer after the loop.
bool answers_while_busy(const Browser& b, const std::string& busy, const std::string& other) {
  // The busy page's first turn must have begun: its own process answers a
  // second script only after the loop.
  keep_busy(b, busy);
  pump_for(std::chrono::milliseconds(300));
  json answered_at = page_eval(b, other, "return Date.now()");
  json busy_until = page_eval(b, busy, "return window.__busyUntil");
  EXPECT_TRUE(answered_at.is_number() && busy_until.is_number()) << answered_at << busy_until;
  return answered_at.is_number() && busy_until.is_number() &&
         answered_at.get<double>() < busy_until.get<double>();
}

std::string open_tab(const Browser& b, const std::string& url) {
  json tab = query(b, "create_tab", {{"url", url}});
  std::string id = tab.value("id", "");
  EXPECT_TRUE(b.wait_for_load(id)) << tab;
  return id;
}

TEST(ProcessSharing, BuiltInTabsShareOneProcessApartFromTheChromeAndOutsideSites) {
  LoopbackServer server;
  server.serve("/a.html", "<!doctype html><title>A</title><p>outside");
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  std::string newtab = open_tab(browser, "kalmora://newtab");
  std::string games = open_tab(browser, "kalmora://games");
  std::string outside = open_tab(browser, server.url("/a.html"));
  std::string outside2 = open_tab(browser, server.url("/a.html"));

  EXPECT_FALSE(answers_while_busy(browser, newtab, games)) << "built-in tabs share a process";
  EXPECT_TRUE(answers_while_busy(browser, newtab, "main")) << "the chrome has its own";
  EXPECT_TRUE(answers_while_busy(browser, newtab, outside)) << "an outside site has its own";
  EXPECT_TRUE(answers_while_busy(browser, outside, "main"));
  EXPECT_TRUE(answers_while_busy(browser, outside, games));
  EXPECT_TRUE(answers_while_busy(browser, outside, outside2)) << "each outside tab has its own";
}

// What a tab's web view looked like at each step of its first load.
struct LoadStep {
  WebKitLoadEvent event;
  bool drawn;
  bool focused;
};

void note_step(WebKitWebView* view, WebKitLoadEvent event, gpointer steps) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  static_cast<std::vector<LoadStep>*>(steps)->push_back(
      {event, bool(gtk_widget_get_visible(GTK_WIDGET(view))),
       gtk_window_get_focus(GTK_WINDOW(window)) == GTK_WIDGET(view)});
}

// Drawn before its document is in, a view joining the running process would
// stall the whole program while the toolkit waited for its first picture.
TEST(ProcessSharing, ATabJoiningTheSharedProcessIsDrawnOnceItsDocumentIsInAndTakesTheKeys) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  open_tab(browser, "kalmora://newtab");

  std::vector<LoadStep> steps;
  WebKitWebView* watched = nullptr;
  browser.app().get_window("main")->eval(
      "window.__APP__.core.invoke('create_tab', {url: 'kalmora://games'})");
  // The third tab: the terms page and the new-tab page came first. Watched
  // from the first turn of the loop that finds its view.
  ASSERT_TRUE(wait_until([&] {
    shell::NativeWindow* native = shell::WindowRegistry::instance().native("tab-3");
    if (!watched && native && native->webview) {
      watched = native->webview;
      g_signal_connect(watched, "load-changed", G_CALLBACK(note_step), &steps);
    }
    return !steps.empty() && steps.back().event == WEBKIT_LOAD_FINISHED;
  }));
  for (const LoadStep& step : steps) {
    if (step.event == WEBKIT_LOAD_STARTED) {
      EXPECT_FALSE(step.drawn) << "drawn before its document";
    }
    if (step.event == WEBKIT_LOAD_COMMITTED) {
      EXPECT_TRUE(step.drawn);
    }
  }
  EXPECT_TRUE(steps.back().drawn);
  EXPECT_TRUE(steps.back().focused) << "the new page takes the keys";
}

}  // namespace
}  // namespace kalmora::testing
