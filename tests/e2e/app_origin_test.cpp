// What the built-in pages keep of their origin while outside documents are
// kept out of it: synchronous requests and frames among built-in pages, links
// among them, the backend's own loads and back and forward within a tab.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/page_helpers.h"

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
    const fetched = await fetch('eula.html');
    return {newtab: sync('newtab.html'), absolute: sync('kalmora-app://localhost/eula.html'),
            fetch: [fetched.status, (await fetched.text()).includes('<html')]};)");
  EXPECT_EQ(got,
            (json{{"newtab", {200, true}}, {"absolute", {200, true}}, {"fetch", {200, true}}}));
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

// Outside pages never join a tab's web view on a built-in page: they get a
// window of their own, with a back list of its own (page_departure_test).
TEST(AppOriginReach, BackAndForwardWithinATabLeadBetweenItsBuiltInPages) {
  Browser browser;
  wait_for_first_tab(browser);
  ASSERT_EQ(query(browser, "navigate_tab", {{"url", "kalmora://newtab"}}), nullptr);
  ASSERT_TRUE(wait_for_page(browser, "tab-1", app_page("newtab.html")));
  // A plain link of the built-in page, followed in the tab itself.
  ASSERT_EQ(page_eval(browser, "tab-1",
                      "const a = document.createElement('a'); a.href = 'about.html';"
                      "document.body.appendChild(a); a.click(); return true;"),
            true);
  ASSERT_TRUE(wait_for_page(browser, "tab-1", app_page("about.html")));

  ASSERT_EQ(query(browser, "tab_go_back"), nullptr);
  EXPECT_TRUE(wait_for_page(browser, "tab-1", app_page("newtab.html")));
  ASSERT_EQ(query(browser, "tab_go_forward"), nullptr);
  EXPECT_TRUE(wait_for_page(browser, "tab-1", app_page("about.html")));
}

}  // namespace
}  // namespace kalmora::testing
