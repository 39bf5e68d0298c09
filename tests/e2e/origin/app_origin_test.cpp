// What the built-in pages keep of their origin while outside documents are
// kept out of it: synchronous requests and frames among built-in pages, links
// among them, the backend's own loads and back and forward among them; and
// no way back into the origin from an outside page.

#include <gtest/gtest.h>

#include <string>

#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/page_helpers.h"
#include "origin/app_document.h"
#include "window/window_registry.h"

namespace kalmora::testing {
namespace {

// A window of the application origin for the test's own script: the splash.
void open_app_window(const Browser& b, const std::string& label) {
  ASSERT_TRUE(b.open_window(label, shell::WebviewPage::app("index.html")));
}

TEST(AppOriginReach, BuiltInPagesGetEachOtherSynchronouslyAndByFetch) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  open_app_window(browser, "probe");
  json got = page_eval(browser, "probe", R"(
    const sync = path => {
      const x = new XMLHttpRequest();
      x.open('GET', path, false);
      x.send();
      return [x.status, x.responseText.includes('<html')];
    };
    const post = new XMLHttpRequest();
    post.open('POST', 'newtab.html', false);
    post.send('x=1');
    const fallback = new XMLHttpRequest();
    fallback.open('GET', 'no/such/page', false);
    fallback.send();
    const fetched = await fetch('eula.html');
    return {newtab: sync('newtab.html'), absolute: sync('kalmora-app://localhost/eula.html'),
            post: [post.status, post.responseText.includes('<html')],
            splash: [fallback.status, fallback.responseText.includes('Loading browser shell...')],
            fetch: [fetched.status, (await fetched.text()).includes('<html')]};)");
  EXPECT_EQ(got, (json{{"newtab", {200, true}},
                       {"absolute", {200, true}},
                       {"post", {200, true}},
                       {"splash", {200, true}},
                       {"fetch", {200, true}}}));
}

TEST(AppOriginReach, BuiltInPageReachesTheDocumentOfItsOwnFrame) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  open_app_window(browser, "probe");
  // Plain, and sandboxed as a games hub frames its games.
  json got = page_eval(browser, "probe", R"(
    const load = sandbox => new Promise(resolve => {
      const f = document.createElement('iframe');
      if (sandbox !== null) f.setAttribute('sandbox', sandbox);
      f.onload = () => {
        const d = f.contentDocument;
        resolve(d ? [d.location.origin, d.querySelector('body') !== null] : 'no access');
      };
      f.src = 'newtab.html';
      document.body.appendChild(f);
    });
    return [await load(null), await load('allow-scripts allow-same-origin')];)");
  const json reached = {"kalmora-app://localhost", true};
  EXPECT_EQ(got, json::array({reached, reached}));
}

TEST(AppOriginReach, LinkBetweenBuiltInPagesIsFollowed) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  open_app_window(browser, "probe");
  mark_page(browser, "probe");
  ASSERT_EQ(page_eval(browser, "probe", R"(
    const a = document.createElement('a');
    a.href = 'newtab.html'; a.textContent = 'next';
    document.body.appendChild(a);
    a.click();
    return true;)"),
            true);
  EXPECT_TRUE(wait_for_page(browser, "probe", app_page("newtab.html")));
}

// A plain link of the page in `label`, followed in its own view.
void follow_link(const Browser& b, const std::string& label, const std::string& href) {
  ASSERT_EQ(page_eval(b, label,
                      "const a = document.createElement('a'); a.href = " + json(href).dump() +
                          "; document.body.appendChild(a); a.click(); return true;"),
            true);
}

TEST(AppOriginReach, BackAndForwardLeadAmongTheBuiltInPagesOfATab) {
  Browser browser;
  wait_for_first_tab(browser);
  ASSERT_EQ(query(browser, "navigate_tab", {{"url", "kalmora://newtab"}}), nullptr);
  ASSERT_TRUE(wait_for_page(browser, "tab-1", app_page("newtab.html")));
  follow_link(browser, "tab-1", "about.html");
  ASSERT_TRUE(wait_for_page(browser, "tab-1", app_page("about.html")));

  ASSERT_EQ(query(browser, "tab_go_back"), nullptr);
  EXPECT_TRUE(wait_for_url(browser, "tab-1", app_page("newtab.html")));
  // The page it went back to still reads its origin.
  EXPECT_EQ(page_eval(browser, "tab-1", R"(
    const x = new XMLHttpRequest(); x.open('GET', 'index.html', false); x.send();
    return [location.href, x.status];)"),
            json::array({app_page("newtab.html"), 200}));
  ASSERT_EQ(query(browser, "tab_go_forward"), nullptr);
  EXPECT_TRUE(wait_for_url(browser, "tab-1", app_page("about.html")));
}

// Back from an outside page to the built-in page it came from would restore
// that page for whoever asked, the outside page itself included.
TEST(AppOriginReach, AnOutsidePageLeadsItsViewNoWayBackIntoTheOrigin) {
  LoopbackServer server;
  server.serve("/out.html", "<!doctype html><title>out</title><p>outside");
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  open_app_window(browser, "probe");
  follow_link(browser, "probe", server.url("/out.html"));
  ASSERT_TRUE(wait_for_page(browser, "probe", server.url("/out.html")));
  shell::NativeWindow* n = shell::WindowRegistry::instance().native("probe");
  ASSERT_TRUE(n && n->webview);
  const std::size_t admitted = shell::app_requests_admitted(n->webview);

  for (const char* back : {"history.back()", "history.go(-1)"}) {
    SCOPED_TRACE(back);
    ASSERT_EQ(page_eval(browser, "probe", std::string(back) + "; return true"), true);
    pump_for(1500ms);  // the page it asked for would be in by now
    EXPECT_EQ(url_of(browser, "probe"), server.url("/out.html"));
    EXPECT_EQ(page_eval(browser, "probe", "return location.href"), server.url("/out.html"));
  }
  EXPECT_EQ(shell::app_requests_admitted(n->webview), admitted);
}

}  // namespace
}  // namespace kalmora::testing
