// A built-in page that sends itself to the web, by any of the ways a page
// can: the outside page comes up in the tab in a window and web process of
// its own, never in the one the built-in pages share, and the tab's record,
// the history and the chrome's strip follow it as after navigate_tab.
//
// Processes are told apart by ending the built-in pages' one: what lived in
// it is gone, what lives elsewhere still answers with its own document.

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "case_names.h"
#include "e2e/desktop/real_input.h"
#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/page_helpers.h"
#include "window/window_registry.h"

namespace kalmora::testing {
namespace {

const std::string kNewTab = app_page("newtab.html");

struct Departure {
  const char* name;
  // Run in the new-tab page; {URL} is the outside page's address.
  const char* script;
  // When set, a real click on this element of the page then sends it off.
  const char* click;
  // What the address of the outside page ends with once it is in.
  const char* query;
};

const Departure kDepartures[] = {
    {"LocationHref", "location.href = '{URL}';", nullptr, ""},
    {"LocationAssign", "location.assign('{URL}');", nullptr, ""},
    {"LocationReplace", "location.replace('{URL}');", nullptr, ""},
    {"WindowOpenIntoItself", "window.open('{URL}', '_self');", nullptr, ""},
    {"LinkClickedByTheUser", R"(
       const a = document.createElement('a'); a.id = 'out'; a.href = '{URL}';
       a.textContent = 'outside';
       a.style.cssText = 'position:fixed;left:40px;top:40px;font-size:40px;z-index:9';
       document.body.appendChild(a);)",
     "#out", ""},
    // The card's own click handler sends navigate_tab.
    {"QuickLinkCardClickedByTheUser",
     "document.querySelector('.card').setAttribute('href', '{URL}');", ".card", ""},
    {"FormGet", R"(
       const f = document.createElement('form'); f.action = '{URL}';
       const q = document.createElement('input'); q.name = 'q'; q.value = 'kai';
       f.appendChild(q); document.body.appendChild(f); f.submit();)",
     nullptr, "?q=kai"},
    {"FormPost", R"(
       const f = document.createElement('form'); f.method = 'post'; f.action = '{URL}';
       document.body.appendChild(f); f.submit();)",
     nullptr, ""},
    {"MetaRefresh", R"(
       const m = document.createElement('meta');
       m.httpEquiv = 'refresh'; m.content = '0;url={URL}'; document.head.appendChild(m);)",
     nullptr, ""},
    {"FrameSendsTheTop", R"(
       const f = document.createElement('iframe');
       f.srcdoc = "<script>top.location.href = '{URL}'</scr" + "ipt>";
       document.body.appendChild(f);)",
     nullptr, ""},
};

void PrintTo(const Departure& departure, std::ostream* os) { *os << departure.name; }

WebKitWebView* view_of(const std::string& label) {
  shell::NativeWindow* native = shell::WindowRegistry::instance().native(label);
  return native ? native->webview : nullptr;
}

// Ends the web process of `member`, a view of the built-in pages' process,
// and gives the labels of `watched` whose views went with it.
std::set<std::string> end_shared_process(const std::string& member,
                                         const std::set<std::string>& watched) {
  std::set<WebKitWebView*> ended;
  auto note = +[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer set) {
    static_cast<std::set<WebKitWebView*>*>(set)->insert(view);
  };
  std::vector<std::pair<WebKitWebView*, gulong>> connections;
  std::set<std::string> labels = watched;
  labels.insert(member);
  for (const std::string& label : labels)
    if (WebKitWebView* view = view_of(label))
      connections.emplace_back(
          view, g_signal_connect(view, "web-process-terminated", G_CALLBACK(note), &ended));
  WebKitWebView* probe = view_of(member);
  EXPECT_TRUE(probe);
  if (probe) webkit_web_view_terminate_web_process(probe);
  // Every page of a process hears of its end together.
  EXPECT_TRUE(wait_until([&] { return ended.count(probe) > 0; })) << "the process did not end";
  for (auto [view, id] : connections) g_signal_handler_disconnect(view, id);
  std::set<std::string> gone;
  for (const std::string& label : watched)
    if (ended.count(view_of(label))) gone.insert(label);
  return gone;
}

json tab_record(const Browser& b, const std::string& id) {
  for (const json& tab : tabs_of(b))
    if (tab.value("id", "") == id) return tab;
  return nullptr;
}

json strip_titles(const Browser& b) {
  return page_eval(b, "main",
                   "return [...document.querySelectorAll('#tabrow .tab .tt')]"
                   ".map(t => t.textContent)");
}

class PageDeparture : public ::testing::TestWithParam<Departure> {};

TEST_P(PageDeparture, OutsidePageComesUpInTheTabInAProcessOfItsOwn) {
  const Departure& departure = GetParam();
  LoopbackServer server;
  server.serve("/out.html", "<!doctype html><title>out</title><p>outside");
  const std::string url = server.url("/out.html");
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  const std::string expected = url + departure.query;

  Browser browser;
  wait_for_first_tab(browser);
  // tab-1, on the terms page, stays behind in the built-in pages' process.
  ASSERT_EQ(query(browser, "create_tab", {{"url", "kalmora://newtab"}})["id"], "tab-2");
  ASSERT_TRUE(wait_for_page(browser, "tab-2", kNewTab));
  ASSERT_TRUE(wait_until([&] { return strip_titles(browser).size() == 2; }));

  const std::string script = std::regex_replace(departure.script, std::regex("\\{URL\\}"), url);
  ASSERT_EQ(page_eval(browser, "tab-2", script + "return true;"), true);
  if (departure.click) {
    auto point = element_point(browser, "tab-2", departure.click);
    ASSERT_TRUE(point) << departure.click;
    click_at(*point);
  }

  ASSERT_TRUE(wait_for_page(browser, "tab-2", expected)) << url_of(browser, "tab-2");
  EXPECT_EQ(page_eval(browser, "tab-2", "return document.title"), "out");
  EXPECT_EQ(tab_record(browser, "tab-2"),
            (json{{"id", "tab-2"}, {"url", expected}, {"title", host}, {"incognito", false}}));
  json history = query(browser, "get_history");
  ASSERT_EQ(history.size(), 1u) << history;
  EXPECT_EQ(history[0]["url"], expected);
  EXPECT_TRUE(wait_until([&] {
    return strip_titles(browser) == json::array({"New Tab", host});
  })) << strip_titles(browser);
  EXPECT_TRUE(is_visible(browser, "tab-2"));
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-2");
  // A fresh web view: nothing to go back to.
  EXPECT_EQ(page_eval(browser, "tab-2", "return history.length"), 1);

  ASSERT_EQ(page_eval(browser, "tab-2", "window.__mine = 'outside'; return true"), true);
  EXPECT_EQ(end_shared_process("tab-1", {"tab-2", "main"}), std::set<std::string>{});
  EXPECT_EQ(page_eval(browser, "tab-2", "return [location.href, window.__mine]"),
            json::array({expected, "outside"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, PageDeparture, ::testing::ValuesIn(kDepartures),
                         NamedBy<&Departure::name>{});

TEST(PageDepartureOfATab, PageInATabInTheBackgroundMovesThatTabAndLeavesTheActiveOneAlone) {
  LoopbackServer server;
  server.serve("/out.html", "<!doctype html><title>out</title><p>outside");
  const std::string url = server.url("/out.html");
  Browser browser;
  wait_for_first_tab(browser);
  ASSERT_EQ(query(browser, "create_tab", {{"url", "kalmora://newtab"}})["id"], "tab-2");
  ASSERT_TRUE(wait_for_page(browser, "tab-2", kNewTab));
  ASSERT_EQ(query(browser, "create_tab", {{"url", "kalmora://games"}})["id"], "tab-3");
  ASSERT_TRUE(wait_for_page(browser, "tab-3", app_page("games.html")));
  mark_page(browser, "tab-3");

  ASSERT_EQ(page_eval(browser, "tab-2", "location.href = " + json(url).dump() + "; return true"),
            true);
  ASSERT_TRUE(wait_until([&] { return tab_record(browser, "tab-2")["url"] == url; }));
  ASSERT_TRUE(wait_for_page(browser, "tab-2", url));
  EXPECT_FALSE(is_visible(browser, "tab-2"));
  EXPECT_TRUE(is_visible(browser, "tab-3"));
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-3");
  EXPECT_EQ(page_eval(browser, "tab-3", "return window.__stale === true"), true)
      << "the active tab kept its page";

  ASSERT_EQ(query(browser, "switch_tab", {{"tabId", "tab-2"}}), nullptr);
  EXPECT_TRUE(wait_until([&] { return is_visible(browser, "tab-2"); }));
  EXPECT_EQ(url_of(browser, "tab-2"), url);
}

// Requests for a new window stay as they were: a built-in page opens none,
// and nothing of the outside page is fetched.
TEST(PageDepartureOfATab, NewWindowRequestsOpenNothing) {
  LoopbackServer server;
  server.serve("/out.html", "<!doctype html><title>out</title><p>outside");
  std::atomic<int> fetched{0};
  server.observe([&](const std::string&) { ++fetched; });
  const std::string url = server.url("/out.html");
  Browser browser;
  wait_for_first_tab(browser);
  ASSERT_EQ(query(browser, "create_tab", {{"url", "kalmora://newtab"}})["id"], "tab-2");
  ASSERT_TRUE(wait_for_page(browser, "tab-2", kNewTab));
  mark_page(browser, "tab-2");
  const auto labels = browser.app().window_labels();
  const json tabs = tabs_of(browser);

  // One without a user's click, one from a real click.
  ASSERT_EQ(page_eval(browser, "tab-2",
                      "window.open(" + json(url).dump() + R"();
    const b = document.createElement('button'); b.id = 'pop'; b.textContent = 'open';
    b.style.cssText = 'position:fixed;left:40px;top:40px;width:200px;height:80px;z-index:9';
    b.onclick = () => { window.__opened = String(window.open()" +
                          json(url).dump() + R"()); };
    document.body.appendChild(b);
    return true;)"),
            true);
  auto point = element_point(browser, "tab-2", "#pop");
  ASSERT_TRUE(point);
  click_at(*point);
  ASSERT_TRUE(wait_until(
      [&] { return page_eval(browser, "tab-2", "return window.__opened || null") != nullptr; }));
  EXPECT_EQ(page_eval(browser, "tab-2", "return window.__opened"), "null");
  pump_for(500ms);
  EXPECT_EQ(browser.app().window_labels(), labels);
  EXPECT_EQ(tabs_of(browser), tabs);
  EXPECT_EQ(fetched.load(), 0);
  EXPECT_EQ(page_eval(browser, "tab-2", "return [location.href, window.__stale === true]"),
            json::array({kNewTab, true}));
}

}  // namespace
}  // namespace kalmora::testing
