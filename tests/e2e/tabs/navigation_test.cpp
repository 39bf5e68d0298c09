// Navigation of the active tab, with real windows and a page server on the
// loopback interface.

#include "tabs/navigation.h"

#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <string>
#include <thread>

#include "e2e/loopback/loopback_server.h"
#include "e2e/support/harness.h"
#include "state/app_state.h"

namespace kalmora::testing {
namespace {

using nlohmann::json;

// False covers a missing window and a failed query as well as a hidden one, so a check that a tab
// is hidden must first establish that its window exists.
bool is_visible(const Browser& b, const std::string& label) {
  auto w = b.app().get_window(label);
  if (!w) return false;
  auto v = w->is_visible();
  return v && v.value();
}

// Gives an empty string while the window is missing or cannot be asked, so a poll that runs across
// a rebuild sees a mismatch and tries again.
std::string url_of(const Browser& b, const std::string& label) {
  auto w = b.app().get_window(label);
  if (!w) return "";
  auto u = w->url();
  return u ? u.value() : "";
}

// A failed ASSERT in here ends this helper alone; the calling test carries on.
void wait_for_first_tab(const Browser& b) {
  ASSERT_TRUE(b.wait_for_load("main"));
  ASSERT_TRUE(wait_until([&] { return is_visible(b, "tab-1"); }));
  pump_for(500ms);
}

// Looks the record up in the backend's list, not in the window, so it can differ from url_of. An
// unknown id gives a JSON null, which tests compare with nullptr.
json tab_of(const Browser& b, const std::string& id) {
  json all = b.invoke("main", "get_tabs");
  std::cerr << "get_tabs: " << all << "\n";
  for (const auto& t : all["value"])
    if (t["id"] == id) return t;
  return nullptr;
}

// Runs two commands from the chrome page, the second `gap_ms` after the
// first, and gives both settled answers.
json invoke_overlapping(const Browser& b, const std::string& first, const json& first_args,
                        const std::string& second, const json& second_args, int gap_ms = 10) {
  // JSON text is also a valid JavaScript literal, so dumping the calls takes care of quoting the
  // addresses in the arguments.
  json calls = json::array({{first, first_args}, {second, second_args}});
  // The first promise is settled but not awaited before the second command goes out, which is what
  // lets the two overlap. Settling turns a rejection into an ok:false answer, and the result keeps
  // the order of the calls, whichever finishes first.
  std::string body = "const [one, two] = " + calls.dump() + ";" + R"(
    const settle = p => p.then(v => ({ok: true, value: v}), e => ({ok: false, value: e}));
    const a = settle(window.__APP__.core.invoke(...one));
    await new Promise(r => setTimeout(r, )" +
                     std::to_string(gap_ms) + R"());
    const b = settle(window.__APP__.core.invoke(...two));
    return [await a, await b];)";
  // A script that fails gives its error in place of the pair, so the comparison in the test fails
  // and prints it.
  auto r = b.eval("main", body);
  if (!r) return r.error();
  return r.value();
}

const json kOkNull = {{"ok", true}, {"value", nullptr}};

class TabsNavigation : public ::testing::Test {
 protected:
  TabsNavigation() {
    server.serve("/a.html", "<!doctype html><title>A</title><p>page a");
    server.serve("/b.html", "<!doctype html><title>B</title><p>page b");
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }
  LoopbackServer server;
};

TEST_F(TabsNavigation, OutsidePageRebuildsTheTabAndIsRecordedWithItsHostAsTitle) {
  Browser browser;
  wait_for_first_tab(browser);
  // The page's own callbacks are replaced before the navigation so that nothing is missed. A
  // switch would be recorded as a plain string and a list update as its payload, which tells them
  // apart later.
  ASSERT_TRUE(browser.eval("main", R"(
    window.__calls = [];
    window.onTabSwitched = t => window.__calls.push('switched');
    window.onTabsUpdated = u => window.__calls.push(u);
    return true;)"));

  const std::string address = server.url("/a.html");
  EXPECT_EQ(browser.invoke("main", "navigate_tab", {{"url", address}}), kOkNull);
  ASSERT_TRUE(browser.wait_for_load("tab-1"));
  EXPECT_EQ(url_of(browser, "tab-1"), address);
  EXPECT_EQ(browser.eval("tab-1", "return document.title").value(), "A");
  EXPECT_TRUE(is_visible(browser, "tab-1"));
  // Three titles are kept apart here: the document's is A, the native window's stays fixed, and
  // the tab record's is the host with its port.
  EXPECT_EQ(browser.app().get_window("tab-1")->title().value(), "KalmoraAI Tab");

  EXPECT_EQ(tab_of(browser, "tab-1"),
            (json{{"id", "tab-1"}, {"url", address}, {"title", host()}, {"incognito", false}}));
  json history = browser.invoke("main", "get_history")["value"];
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["title"], address);
  EXPECT_EQ(history[0]["url"], address);
  // The time must carry a zero offset and either no fraction or one of 3, 6 or 9 digits:
  // 07:08:09.120+00:00 matches, while 07:08:09.12+00:00 or a trailing Z does not.
  EXPECT_TRUE(std::regex_match(
      history[0]["ts"].get<std::string>(),
      std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << history[0]["ts"];

  // Only the list callback, carrying the new record.
  pump_for(300ms);
  json calls = browser.eval("main", "return window.__calls").value();
  ASSERT_EQ(calls.size(), 1u) << calls;
  EXPECT_EQ(calls[0]["active"], "tab-1");
  EXPECT_EQ(calls[0]["tabs"][0]["title"], host());

  // A built-in name: its own title, no history.
  EXPECT_EQ(browser.invoke("main", "navigate_tab", {{"url", "kalmora://ai"}}), kOkNull);
  EXPECT_TRUE(
      wait_until([&] { return url_of(browser, "tab-1") == "kalmora-app://localhost/ai.html"; }));
  EXPECT_EQ(tab_of(browser, "tab-1")["title"], "ai");
  EXPECT_EQ(tab_of(browser, "tab-1")["url"], "kalmora://ai");
  EXPECT_EQ(browser.invoke("main", "get_history")["value"].size(), 1u);

  // The same address twice: two rebuilds, two entries.
  EXPECT_EQ(browser.invoke("main", "navigate_tab", {{"url", address}}), kOkNull);
  EXPECT_EQ(browser.invoke("main", "navigate_tab", {{"url", address}}), kOkNull);
  // One entry from the first navigation plus two from the repeats makes three: equal neighbours
  // are not merged, and the built-in page in between added none.
  EXPECT_EQ(browser.invoke("main", "get_history")["value"].size(), 3u);
}

TEST_F(TabsNavigation, BackForwardAndReloadActOnTheActiveTabsWebView) {
  Browser browser;
  wait_for_first_tab(browser);
  const std::string a = server.url("/a.html"), b = server.url("/b.html");
  ASSERT_EQ(browser.invoke("main", "navigate_tab", {{"url", a}}), kOkNull);
  ASSERT_TRUE(browser.wait_for_load("tab-1"));
  // A load the page makes itself: the backend does not follow it.
  ASSERT_TRUE(browser.eval("tab-1", "location.href = " + json(b).dump() + "; return true"));
  // The address is awaited before the load, so that the wait for the load concerns the second page
  // and not the one being left.
  ASSERT_TRUE(wait_until([&] { return url_of(browser, "tab-1") == b; }));
  ASSERT_TRUE(browser.wait_for_load("tab-1"));

  // With another tab active, tab-1 is left alone.
  ASSERT_EQ(browser.invoke("main", "create_tab")["ok"], true);
  EXPECT_EQ(browser.invoke("main", "tab_go_back"), kOkNull);
  // The address is already the expected one, so polling for it would succeed at once; only letting
  // time pass gives a stray step back the chance to show.
  pump_for(700ms);
  EXPECT_EQ(url_of(browser, "tab-1"), b);

  ASSERT_EQ(browser.invoke("main", "switch_tab", {{"tabId", "tab-1"}}), kOkNull);
  // The view's own list now holds /a.html then /b.html, so back must land on the first and forward
  // on the second.
  EXPECT_EQ(browser.invoke("main", "tab_go_back"), kOkNull);
  EXPECT_TRUE(wait_until([&] { return url_of(browser, "tab-1") == a; }));
  ASSERT_TRUE(browser.wait_for_load("tab-1"));
  EXPECT_EQ(browser.invoke("main", "tab_go_forward"), kOkNull);
  EXPECT_TRUE(wait_until([&] { return url_of(browser, "tab-1") == b; }));
  ASSERT_TRUE(browser.wait_for_load("tab-1"));

  // A reload keeps the address, so the address cannot prove it happened. The mark lives on the old
  // document's window object and is gone once a new document has taken its place.
  ASSERT_TRUE(browser.eval("tab-1", "window.__mark = 1; return true"));
  EXPECT_EQ(browser.invoke("main", "tab_reload"), kOkNull);
  // A script may fail while the page is being replaced; the short timeout and the test of r turn
  // that into another try.
  EXPECT_TRUE(wait_until([&] {
    auto r =
        browser.eval("tab-1", "return document.readyState === 'complete' && !window.__mark", 1s);
    return r && r.value() == true;
  }));
  EXPECT_EQ(url_of(browser, "tab-1"), b);

  // None of it reached the record or the history.
  EXPECT_EQ(tab_of(browser, "tab-1")["url"], a);
  EXPECT_EQ(browser.invoke("main", "get_history")["value"].size(), 1u);
}

// ---- a navigation that meets another change of its tab ---------------------

TEST_F(TabsNavigation, TabClosedDuringTheWaitGetsNoNewWindow) {
  Browser browser;
  wait_for_first_tab(browser);
  ASSERT_EQ(browser.invoke("main", "create_tab")["ok"], true);  // tab-2, active

  // The close is sent 10 ms into the navigation, while the rebuild is still waiting. The
  // navigation must then end with success although its tab is gone.
  json answers = invoke_overlapping(browser, "navigate_tab", {{"url", server.url("/a.html")}},
                                    "close_tab", {{"tabId", "tab-2"}});
  EXPECT_EQ(answers, json::array({kOkNull, kOkNull}));
  // Leaves time for a late rebuild to appear; checked at once, the absence of the window would
  // prove little.
  pump_for(700ms);
  EXPECT_FALSE(browser.app().get_window("tab-2")) << "a closed tab came back as a window";
  EXPECT_EQ(tab_of(browser, "tab-2"), nullptr);
  EXPECT_EQ(browser.invoke("main", "get_active_tab")["value"], "tab-1");
  EXPECT_TRUE(is_visible(browser, "tab-1"));
}

TEST_F(TabsNavigation, TabSwitchedAwayFromDuringTheWaitIsRebuiltHidden) {
  Browser browser;
  wait_for_first_tab(browser);
  ASSERT_EQ(browser.invoke("main", "create_tab")["ok"], true);  // tab-2, active
  const std::string a = server.url("/a.html");

  json answers =
      invoke_overlapping(browser, "navigate_tab", {{"url", a}}, "switch_tab", {{"tabId", "tab-1"}});
  EXPECT_EQ(answers, json::array({kOkNull, kOkNull}));
  // Reaching the new address shows that the rebuilt window exists, without which the hidden check
  // below would pass for a missing one.
  ASSERT_TRUE(wait_until([&] { return url_of(browser, "tab-2") == a; }));
  pump_for(700ms);
  EXPECT_FALSE(is_visible(browser, "tab-2")) << "the inactive tab covers the active one";
  EXPECT_TRUE(is_visible(browser, "tab-1"));
  EXPECT_EQ(tab_of(browser, "tab-2")["url"], a);

  // Activated again, it shows the page it was navigated to.
  ASSERT_EQ(browser.invoke("main", "switch_tab", {{"tabId", "tab-2"}}), kOkNull);
  EXPECT_TRUE(wait_until([&] { return is_visible(browser, "tab-2"); }));
  EXPECT_FALSE(is_visible(browser, "tab-1"));
}

TEST_F(TabsNavigation, TwoNavigationsOfOneTabRunOneAfterTheOther) {
  Browser browser;
  wait_for_first_tab(browser);
  const std::string a = server.url("/a.html"), b = server.url("/b.html");

  json answers =
      invoke_overlapping(browser, "navigate_tab", {{"url", a}}, "navigate_tab", {{"url", b}});
  EXPECT_EQ(answers, json::array({kOkNull, kOkNull}));
  EXPECT_TRUE(wait_until([&] { return url_of(browser, "tab-1") == b; }));
  EXPECT_TRUE(is_visible(browser, "tab-1"));
  EXPECT_EQ(tab_of(browser, "tab-1")["url"], b);
  // The final address alone would also fit a dropped first navigation; two entries in this order
  // show that both ran, in the order sent.
  json history = browser.invoke("main", "get_history")["value"];
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]["url"], a);
  EXPECT_EQ(history[1]["url"], b);
}

}  // namespace
}  // namespace kalmora::testing

namespace kalmora::testing {
namespace {

TEST(NavigationBusyMainThread, RebuildWaitsUntilTheOldWindowIsGone) {
  Browser browser;
  wait_for_first_tab(browser);
  // The navigation runs on a thread of its own because it needs the main thread to carry out the
  // window work it asks for.
  auto task = std::async(std::launch::async, [&] {
    return navigate_tab(browser.app(), app_state_accessor(browser.app()), "kalmora://newtab");
  });
  // The main thread is busy well past the rebuild's wait: the destroy that
  // the task has asked for has not been carried out yet.
  std::this_thread::sleep_for(400ms);
  // Polling with a zero timeout keeps the main loop running between looks. Calling get() before
  // the task is ready would block the very thread the task is waiting for.
  ASSERT_TRUE(wait_until([&] { return task.wait_for(0s) == std::future_status::ready; }));
  const shell::Status result = task.get();
  EXPECT_TRUE(result) << result.error();
  EXPECT_TRUE(wait_until(
      [&] { return url_of(browser, "tab-1") == "kalmora-app://localhost/newtab.html"; }));
  EXPECT_TRUE(is_visible(browser, "tab-1"));
}

}  // namespace
}  // namespace kalmora::testing
