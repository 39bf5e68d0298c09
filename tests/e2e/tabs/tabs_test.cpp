// Tab windows with the real start-up: the first tab, geometry, the callbacks
// of the tab lifecycle, stacking under a window manager and closing.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "e2e/desktop/x11_helpers.h"
#include "e2e/support/harness.h"
#include "tabs/tab_geometry.h"

namespace kalmora::testing {
namespace {

using nlohmann::json;

std::optional<shell::Window> window(const Browser& b, const std::string& label) {
  return b.app().get_window(label);
}

bool is_visible(const Browser& b, const std::string& label) {
  auto w = window(b, label);
  if (!w) return false;
  auto v = w->is_visible();
  return v && v.value();
}

// Where the active tab must be, from the main window's geometry.
struct Expected {
  double x, y, width, height;
};

Expected placement_below(const shell::Window& main) {
  double scale = main.scale_factor().value();
  auto pos = main.outer_position().value();
  auto size = main.inner_size().value();
  return {pos.x / scale, pos.y / scale + 84, size.width / scale,
          std::max(size.height / scale - 84, 100.0)};
}

bool placed_at(const shell::Window& tab, const Expected& e) {
  auto pos = tab.outer_position();
  auto size = tab.inner_size();
  auto scale = tab.scale_factor();
  if (!pos || !size || !scale) return false;
  double k = scale.value();
  return std::abs(pos.value().x / k - e.x) < 1 && std::abs(pos.value().y / k - e.y) < 1 &&
         std::abs(size.value().width / k - e.width) < 1 &&
         std::abs(size.value().height / k - e.height) < 1;
}

// Waits for the first tab to be up and the chrome page to have received its
// callbacks, so that what a test records afterwards is its own.
void wait_for_first_tab(const Browser& b) {
  ASSERT_TRUE(b.wait_for_load("main"));
  ASSERT_TRUE(wait_until([&] { return is_visible(b, "tab-1"); }));
  pump_for(500ms);
}

// Records every callback of the chrome page as "switched <json>" or
// "updated <json>", the argument written back in its own key order.
void record_callbacks(const Browser& b) {
  auto r = b.eval("main", R"(
    window.__calls = [];
    window.onTabSwitched = t => window.__calls.push('switched ' + JSON.stringify(t));
    window.onTabsUpdated = u => window.__calls.push('updated ' + JSON.stringify(u));
    return true;)");
  ASSERT_TRUE(r) << r.error();
}

// The callbacks since the last call, once `count` have come and no more
// follow for a moment.
std::vector<std::string> take_callbacks(const Browser& b, std::size_t count) {
  auto length = [&] {
    auto r = b.eval("main", "return window.__calls.length");
    return r ? r.value().get<std::size_t>() : 0;
  };
  wait_until([&] { return length() >= count; }, 10s);
  pump_for(300ms);
  auto r = b.eval("main", "const c = window.__calls; window.__calls = []; return c;");
  if (!r) return {"eval failed: " + r.error()};
  return r.value().get<std::vector<std::string>>();
}

std::string tab_record(const std::string& id, const std::string& url, bool incognito = false) {
  return R"({"id":")" + id + R"(","url":")" + url + R"(","title":"New Tab","incognito":)" +
         (incognito ? "true" : "false") + "}";
}

std::string tab_map(const std::string& id, const std::string& url, bool incognito = false) {
  return R"({"id":")" + id + R"(","incognito":)" + (incognito ? "true" : "false") +
         R"(,"title":"New Tab","url":")" + url + R"("})";
}

std::string update(const std::string& active, const std::vector<std::string>& tabs) {
  std::string list;
  for (const auto& t : tabs) list += (list.empty() ? "" : ",") + t;
  return R"(updated {"active":)" + active + R"(,"tabs":[)" + list + "]}";
}

const std::string kEula = "kalmora://eula";
const std::string kNewTab = "kalmora://newtab";

json ok(json value) { return {{"ok", true}, {"value", std::move(value)}}; }

TEST(TabsFirstTab, OpensOnTheTermsPageAfterTheDelayBelowTheChromeBand) {
  auto start = std::chrono::steady_clock::now();
  Browser browser;
  ASSERT_TRUE(wait_until([&] { return window(browser, "tab-1").has_value(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  ASSERT_TRUE(wait_until([&] { return is_visible(browser, "tab-1"); }));

  auto main = *window(browser, "main");
  auto tab = *window(browser, "tab-1");
  Expected e = placement_below(main);
  EXPECT_TRUE(wait_until([&] { return placed_at(tab, e); }, 5s))
      << "expected " << e.x << "," << e.y << " " << e.width << "x" << e.height;
  EXPECT_EQ(tab.title().value(), "KalmoraAI Tab");
  EXPECT_FALSE(tab.is_decorated().value());
  EXPECT_EQ(tab.url().value(), "kalmora-app://localhost/eula.html");

  ASSERT_TRUE(browser.wait_for_load("main"));
  EXPECT_EQ(browser.invoke("main", "get_tabs"),
            ok(json::array(
                {{{"id", "tab-1"}, {"url", kEula}, {"title", "New Tab"}, {"incognito", false}}})));
  EXPECT_EQ(browser.invoke("main", "get_active_tab"), ok("tab-1"));
}

TEST(TabsGeometry, ActiveTabFollowsTheMainWindowAndHiddenOnesStay) {
  Browser browser;
  wait_for_first_tab(browser);
  auto main = *window(browser, "main");

  main.set_position({120, 90});
  EXPECT_TRUE(
      wait_until([&] { return placed_at(*window(browser, "tab-1"), placement_below(main)); }, 5s));
  main.set_size({1000, 700});
  EXPECT_TRUE(wait_until(
      [&] {
        auto s = main.inner_size();
        return s && s.value().width == 1000 && s.value().height == 700 &&
               placed_at(*window(browser, "tab-1"), placement_below(main));
      },
      5s));

  // A second tab becomes the active one; only it follows the next move.
  ASSERT_EQ(browser.invoke("main", "create_tab")["ok"], true);
  ASSERT_TRUE(wait_until([&] { return is_visible(browser, "tab-2"); }));
  auto first = window(browser, "tab-1")->outer_position().value();
  main.set_position({200, 150});
  EXPECT_TRUE(
      wait_until([&] { return placed_at(*window(browser, "tab-2"), placement_below(main)); }, 5s));
  pump_for(300ms);
  auto still = window(browser, "tab-1")->outer_position().value();
  EXPECT_EQ(still.x, first.x);
  EXPECT_EQ(still.y, first.y);
  EXPECT_FALSE(is_visible(browser, "tab-1"));
}

TEST(TabsLifecycle, CreateAndSwitchSendBothCallbacksAndShowOnlyTheActiveTab) {
  Browser browser;
  wait_for_first_tab(browser);
  record_callbacks(browser);

  EXPECT_EQ(browser.invoke("main", "create_tab"),
            ok({{"id", "tab-2"}, {"url", kNewTab}, {"title", "New Tab"}, {"incognito", false}}));
  EXPECT_EQ(take_callbacks(browser, 2),
            (std::vector<std::string>{
                "switched " + tab_record("tab-2", kNewTab),
                update(R"("tab-2")", {tab_map("tab-1", kEula), tab_map("tab-2", kNewTab)})}));
  EXPECT_TRUE(is_visible(browser, "tab-2"));
  EXPECT_FALSE(is_visible(browser, "tab-1"));

  // An empty address is kept as given and shows the new-tab page.
  EXPECT_EQ(browser.invoke("main", "create_tab", {{"url", ""}, {"incognito", true}}),
            ok({{"id", "tab-3"}, {"url", ""}, {"title", "New Tab"}, {"incognito", true}}));
  take_callbacks(browser, 2);
  EXPECT_TRUE(wait_until([&] {
    return window(browser, "tab-3")->url().value() == "kalmora-app://localhost/newtab.html";
  }));

  EXPECT_EQ(browser.invoke("main", "switch_tab", {{"tabId", "tab-1"}}), ok(nullptr));
  EXPECT_EQ(take_callbacks(browser, 2),
            (std::vector<std::string>{
                "switched " + tab_record("tab-1", kEula),
                update(R"("tab-1")", {tab_map("tab-1", kEula), tab_map("tab-2", kNewTab),
                                      tab_map("tab-3", "", true)})}));
  EXPECT_TRUE(wait_until([&] { return is_visible(browser, "tab-1"); }));
  EXPECT_FALSE(is_visible(browser, "tab-2"));
  EXPECT_FALSE(is_visible(browser, "tab-3"));

  // An id no tab has hides every tab window and only updates the list.
  EXPECT_EQ(browser.invoke("main", "switch_tab", {{"tabId", "tab-99"}}), ok(nullptr));
  EXPECT_EQ(take_callbacks(browser, 1),
            (std::vector<std::string>{
                update(R"("tab-99")", {tab_map("tab-1", kEula), tab_map("tab-2", kNewTab),
                                       tab_map("tab-3", "", true)})}));
  for (const char* id : {"tab-1", "tab-2", "tab-3"}) EXPECT_FALSE(is_visible(browser, id)) << id;
  EXPECT_EQ(browser.invoke("main", "get_active_tab"), ok("tab-99"));
}

TEST(TabsLifecycle, CloseSendsTheCallbacksOfEachCaseAndNeverReusesAnId) {
  Browser browser;
  wait_for_first_tab(browser);
  ASSERT_EQ(browser.invoke("main", "create_tab")["ok"], true);  // tab-2
  ASSERT_EQ(browser.invoke("main", "create_tab")["ok"], true);  // tab-3
  ASSERT_EQ(browser.invoke("main", "switch_tab", {{"tabId", "tab-1"}})["ok"], true);
  pump_for(300ms);
  record_callbacks(browser);

  // Not the active one: only the list.
  EXPECT_EQ(browser.invoke("main", "close_tab", {{"tabId", "tab-2"}}), ok(nullptr));
  EXPECT_EQ(take_callbacks(browser, 1),
            (std::vector<std::string>{
                update(R"("tab-1")", {tab_map("tab-1", kEula), tab_map("tab-3", kNewTab)})}));
  EXPECT_FALSE(window(browser, "tab-2"));

  // An id no tab has, not the active one: nothing removed, the list again.
  EXPECT_EQ(browser.invoke("main", "close_tab", {{"tabId", "tab-77"}}), ok(nullptr));
  EXPECT_EQ(take_callbacks(browser, 1),
            (std::vector<std::string>{
                update(R"("tab-1")", {tab_map("tab-1", kEula), tab_map("tab-3", kNewTab)})}));

  // The active one: the last tab in the list takes over, then two updates.
  EXPECT_EQ(browser.invoke("main", "close_tab", {{"tabId", "tab-1"}}), ok(nullptr));
  std::string only_three = update(R"("tab-3")", {tab_map("tab-3", kNewTab)});
  EXPECT_EQ(take_callbacks(browser, 3),
            (std::vector<std::string>{"switched " + tab_record("tab-3", kNewTab), only_three,
                                      only_three}));
  EXPECT_FALSE(window(browser, "tab-1"));
  EXPECT_TRUE(wait_until([&] { return is_visible(browser, "tab-3"); }));

  // The last one: a new tab with the next number.
  EXPECT_EQ(browser.invoke("main", "close_tab", {{"tabId", "tab-3"}}), ok(nullptr));
  EXPECT_EQ(take_callbacks(browser, 2),
            (std::vector<std::string>{"switched " + tab_record("tab-4", kNewTab),
                                      update(R"("tab-4")", {tab_map("tab-4", kNewTab)})}));
  EXPECT_FALSE(window(browser, "tab-3"));
  EXPECT_TRUE(wait_until([&] { return is_visible(browser, "tab-4"); }));

  ASSERT_EQ(browser.invoke("main", "create_tab")["value"]["id"], "tab-5");
}

// ---- stacking under the window manager ------------------------------------

// Position in _NET_CLIENT_LIST_STACKING, bottom first; -1 when not listed.
int stacking_index(unsigned long w) {
  auto stack = root_window_list("_NET_CLIENT_LIST_STACKING");
  auto it = std::find(stack.begin(), stack.end(), w);
  return it == stack.end() ? -1 : int(it - stack.begin());
}

bool tab_above_main(unsigned long tab, unsigned long main) {
  int t = stacking_index(tab), m = stacking_index(main);
  return t >= 0 && m >= 0 && t > m;
}

TEST(TabsStacking, ActiveTabStaysAboveTheMainWindowWhenTheChromeBandIsClicked) {
  Browser browser;
  wait_for_first_tab(browser);
  if (!window_manager_running())
    GTEST_SKIP() << "needs a window manager (the test runner starts openbox)";
  // Make the chrome page inert, so the click does nothing but reach the
  // window manager.
  ASSERT_TRUE(browser.eval("main", R"(
    for (const t of ['mousedown', 'mouseup', 'click', 'pointerdown', 'pointerup'])
      window.addEventListener(t, e => { e.stopImmediatePropagation(); e.preventDefault(); }, true);
    document.body.innerHTML = ''; return true;)"));

  unsigned long main = xid_of("main"), tab = xid_of("tab-1");
  ASSERT_NE(main, 0u);
  ASSERT_NE(tab, 0u);
  ASSERT_TRUE(wait_until([&] { return tab_above_main(tab, main); }, 5s));

  auto states = wm_state(tab);
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_PAGER"), states.end());

  // Raising the main window by activation keeps the tab above it. It also
  // puts the main window on top of any other program's, for the click.
  window(browser, "main")->focus();
  pump_for(700ms);
  EXPECT_TRUE(tab_above_main(tab, main)) << "activating the main window buried the tab";

  auto origin = window(browser, "main")->inner_position().value();
  click_at(origin.x + 400, origin.y + 40);
  pump_for(700ms);
  EXPECT_TRUE(tab_above_main(tab, main)) << "a click on the chrome band buried the tab";
  screenshot("tabs_stacking.png");
}

// ---- closing the main window ----------------------------------------------

TEST(TabsMainWindow, ClosingItClosesEveryTabWindowAndEndsTheProgram) {
  Browser browser;
  wait_for_first_tab(browser);
  ASSERT_EQ(browser.invoke("main", "create_tab")["ok"], true);
  ASSERT_TRUE(wait_until([&] { return is_visible(browser, "tab-2"); }));

  window(browser, "main")->close();
  EXPECT_TRUE(wait_until([&] { return browser.finished(); }, 10s));
  EXPECT_EQ(browser.app().window_labels(), std::vector<std::string>{});
}

TEST(TabsMainWindow, DestroyingItWhileATabIsBeingBuiltEndsTheProgram) {
  Browser browser;
  wait_for_first_tab(browser);
  // A task asks for a tab window; the main thread, busy here, has not yet
  // built it when the main window goes.
  std::thread task([&] {
    (void)browser.app().build_window(tab_window_settings(
        "tab-9", resolve_page_url("kalmora://newtab"), true, tab_placement(FALLBACK_VIEWPORT)));
  });
  task.join();
  ASSERT_TRUE(window(browser, "tab-9"));
  window(browser, "main")->destroy();  // at once, on the main thread
  EXPECT_TRUE(wait_until([&] { return browser.finished(); }, 10s)) << "the program still runs";
  EXPECT_EQ(browser.app().window_labels(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kalmora::testing
