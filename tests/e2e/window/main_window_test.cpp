// The main window and the application origin, with the real start-up.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "e2e/loopback/loopback_server.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

TEST(MainWindow, OpensUndecoratedCentredAtItsSizeOnTheChromePage) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  auto main = *browser.app().get_window("main");
  // Inner size and position come back in device pixels, so each is divided by the scale factor
  // before it is compared with logical values: at scale 2 the expected 1400 by 900 is reported as
  // 2800 by 1800.
  double scale = main.scale_factor().value();
  auto size = main.inner_size().value();
  EXPECT_EQ(size.width / scale, 1400);
  EXPECT_EQ(size.height / scale, 900);
  EXPECT_FALSE(main.is_decorated().value());
  EXPECT_EQ(main.title().value(), "KalmoraAI Browser — The Lumerest");
  EXPECT_EQ(main.url().value(), "kalmora-app://localhost/shell.html");

  // The work area leaves out panels and docks, so the expected centre is that of the usable space,
  // not of the whole monitor. A 1920 by 1080 area at 0,0 gives x = 260 and y = 90; the tolerance
  // of 2 absorbs rounding.
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
  auto pos = main.outer_position().value();
  EXPECT_NEAR(pos.x / scale, area.x + (area.width - 1400) / 2.0, 2);
  EXPECT_NEAR(pos.y / scale, area.y + (area.height - 900) / 2.0, 2);
}

TEST(MainWindow, CannotShrinkBelowItsMinimumSize) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  auto main = *browser.app().get_window("main");
  // Both sides asked for are under the 800 by 600 minimum. The resize is settled between the
  // toolkit and the window manager, so the loop has to run for a while before the size is read.
  main.set_size({500, 400});
  pump_for(500ms);
  double scale = main.scale_factor().value();
  auto size = main.inner_size().value();
  EXPECT_GE(size.width / scale, 800);
  EXPECT_GE(size.height / scale, 600);
}

TEST(AppOrigin, ServesPagesWithThePolicyHeader) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // A script cannot read the headers its own document arrived with, so the page fetches its own
  // address again and reads them from that response.
  auto header = browser.eval(
      "main",
      "const r = await fetch(location.href); return r.headers.get('content-security-policy');");
  ASSERT_TRUE(header) << header.error();
  EXPECT_EQ(header.value(),
            "default-src 'self' 'unsafe-inline' 'unsafe-eval' https: http: data: blob: ws: wss:; "
            "img-src * data: blob:; media-src * data: blob:; connect-src *; font-src * data:; "
            "frame-src * data: blob:;");
}

TEST(Bridge, BuiltInPageReachesTheDispatcher) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  auto answer = browser.invoke("main", "get_bookmarks");
  EXPECT_EQ(answer, (nlohmann::json{{"ok", true}, {"value", nlohmann::json::array()}}));
  // Command names match by exact case. The chrome page gets "not found" here, where the outside
  // page below gets an ACL refusal.
  auto unknown = browser.invoke("main", "Get_Tabs");
  EXPECT_EQ(unknown, (nlohmann::json{{"ok", false}, {"value", "Command Get_Tabs not found"}}));
}

TEST(Bridge, OutsidePageIsRefusedAndSeesTheApiBeforeItsScripts) {
  LoopbackServer server;
  // The inline script runs while the document is parsed and records what it finds at that moment.
  // An API injected any later would leave "undefined" here.
  server.serve("/probe.html",
               "<!doctype html><script>window.apiSeenFirst = typeof window.__APP__;</script>");
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  ASSERT_TRUE(
      browser.open_window("probe", shell::WebviewPage::external(server.url("/probe.html"))));
  EXPECT_EQ(browser.eval("probe", "return window.apiSeenFirst").value(), "object");
  auto refused = browser.invoke("probe", "get_tabs");
  EXPECT_EQ(refused,
            (nlohmann::json{{"ok", false}, {"value", "Command get_tabs not allowed by ACL"}}));
}

// The listener is added before the request is dispatched, so even an immediate answer is caught,
// and the id 777 singles out the reply to this request from any others.
TEST(Bridge, ForgedOriginInThePageWorldDoesNotHelpAnOutsidePage) {
  LoopbackServer server;
  server.serve("/forge.html", "<!doctype html><p>forge</p>");
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  ASSERT_TRUE(
      browser.open_window("probe", shell::WebviewPage::external(server.url("/forge.html"))));
  // The page's own world cannot reach the native handler directly.
  EXPECT_EQ(
      browser.eval("probe", "return typeof window.webkit?.messageHandlers?.kalmora_ipc").value(),
      "undefined");
  // A request event carrying its own origin: the relay reads the document's.
  auto answer = browser.eval("probe", R"(
    return await new Promise(resolve => {
      document.addEventListener('kalmora-ipc-response', e => {
        const r = JSON.parse(e.detail); if (r.id === 777) resolve(r);
      });
      document.dispatchEvent(new CustomEvent('kalmora-ipc-request', {detail: JSON.stringify(
        {id: 777, cmd: 'get_tabs', args: {}, origin: 'kalmora-app://localhost'})}));
    });)");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer.value()["ok"], false);
  // The same refusal as without a forged origin: the extra field changed nothing.
  EXPECT_EQ(answer.value()["value"], "Command get_tabs not allowed by ACL");
}

}  // namespace
}  // namespace kalmora::testing
