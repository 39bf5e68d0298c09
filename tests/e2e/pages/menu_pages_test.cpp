// The chrome menu's entries for the engine settings and about pages, end to
// end: the entry is chosen in the chrome, the page opens in its tab and is
// filled from the real backend.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

// Opens the chrome's menu with its button and clicks the entry `label`.
bool choose_menu_entry(const Browser& b, const std::string& label) {
  return page_eval(b, "main", "const label = " + json(label).dump() + ";" + R"(
      const click = el => el.dispatchEvent(
          new MouseEvent('click', {bubbles: true, cancelable: true, view: window}));
      click([...document.querySelectorAll('.nav button')].find(e => e.textContent === '☰'));
      const entry = [...document.querySelectorAll('#kmenu .mi')]
          .find(e => e.firstElementChild && e.firstElementChild.textContent === label);
      if (!entry) return false;
      click(entry);
      return !document.getElementById('kmenu');)") == true;
}

// Whether the page in `label` shows no placeholder any more.
bool filled(const Browser& b, const std::string& label) {
  return page_eval(b, label,
                   "return document.readyState === 'complete' && "
                   "!/Loading/.test(document.body.innerText)") == true;
}

// A picture of the screen for people to look at, once the tab window has
// painted the filled page: the page point that `where` gives (a script
// answering [x, y]) shows `colour`. The colours only time the picture.
void look(const Browser& b, const std::string& label, const std::string& where, unsigned colour,
          const std::string& file) {
  b.app().get_window("main")->focus();
  auto at = b.app().get_window(label)->inner_position();
  json point = page_eval(b, label, where);
  ASSERT_TRUE(at && point.is_array()) << point;
  const int x = at.value().x + point[0].get<int>(), y = at.value().y + point[1].get<int>();
  // A line may fall between two pixel rows.
  wait_until([&] { return screen_pixel(x, y) == colour || screen_pixel(x, y - 1) == colour; }, 10s);
  pump_for(300ms);
  std::filesystem::create_directories("screenshots");
  screenshot("screenshots/" + file);
}

class MenuPages : public ::testing::Test {
 protected:
  void SetUp() override { wait_for_first_tab(browser); }
  Browser browser;
};

TEST_F(MenuPages, EngineSettingsReplacesTheActiveTabWithTheFilledPage) {
  mark_page(browser, "tab-1");
  ASSERT_TRUE(choose_menu_entry(browser, "⚙ Engine Settings"));
  ASSERT_TRUE(wait_for_page(browser, "tab-1", app_page("engine.html")));
  EXPECT_TRUE(wait_until([&] { return filled(browser, "tab-1"); }));
  EXPECT_EQ(page_eval(browser, "tab-1", R"(return [
      document.querySelectorAll('#engines .card').length,
      document.querySelector('#buildInfo p').textContent])"),
            json::array({2, "Servo compiled: ❌ No"}));
  json tabs = tabs_of(browser);
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0]["url"], "kalmora://engine");
  // Inside the first card, near its top edge: the card's fill.
  look(browser, "tab-1",
       R"(const r = document.querySelector('#engines .card').getBoundingClientRect();
      return [Math.round(r.left + r.width / 2), Math.round(r.top + 4)];)",
       0x111827u, "engine-page.png");
}

TEST_F(MenuPages, AboutOpensTheFilledPageInANewTab) {
  ASSERT_TRUE(choose_menu_entry(browser, "ℹ About KalmoraAI"));
  ASSERT_TRUE(wait_until([&] { return tabs_of(browser).size() == 2; }));
  ASSERT_TRUE(wait_for_page(browser, "tab-2", app_page("about.html")));
  EXPECT_TRUE(wait_until([&] { return filled(browser, "tab-2"); }));
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-2");
  EXPECT_EQ(page_eval(browser, "tab-2", R"(return [
      document.getElementById('engineInfo').textContent,
      document.querySelectorAll('#sysInfo .row').length])"),
            json::array({"OS Webview (WebView2/WebKit)", 4}));
  EXPECT_TRUE(
      wait_until([&] { return is_visible(browser, "tab-2") && !is_visible(browser, "tab-1"); }));
  // The line under the first system row, there once the rows are.
  look(browser, "tab-2",
       R"(const r = document.querySelector('#sysInfo .row').getBoundingClientRect();
      return [Math.round(r.left + 2), Math.round(r.bottom)];)",
       0x1e293bu, "about-page.png");
}

}  // namespace
}  // namespace kalmora::testing
