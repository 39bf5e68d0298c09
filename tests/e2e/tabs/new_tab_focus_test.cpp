// The keyboard focus of a new tab: words typed right after Ctrl+T go to the
// new-tab page's search field, with real key presses through the X server
// and its window manager.

#include <gtest/gtest.h>

#include "e2e/desktop/x11_helpers.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

bool has_focus(const Browser& b, const std::string& label) {
  auto w = b.app().get_window(label);
  auto focused = w ? w->is_focused() : shell::Result<bool>(shell::Error{"gone"});
  return focused && focused.value();
}

json field_value(const Browser& b, const std::string& label, const char* id) {
  return page_eval(b, label, std::string("return document.getElementById('") + id + "').value");
}

TEST(NewTabFocus, WordsTypedAfterCtrlTReachTheSearchField) {
  Browser browser;
  wait_for_first_tab(browser);
  if (!window_manager_running()) GTEST_SKIP() << "needs a window manager";
  // The user clicks into the address field: the chrome page has the focus.
  json box = page_eval(browser, "main", R"(
    const r = document.getElementById('url').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];)");
  ASSERT_TRUE(box.is_array()) << box;
  auto main = *x_geometry("main");
  click_at(main.x + int(box[0].get<double>()), main.y + int(box[1].get<double>()));
  ASSERT_TRUE(wait_until([&] {
    return has_focus(browser, "main") &&
           page_eval(browser, "main", "return document.activeElement.id") == "url";
  }));

  press_with_control("t");
  ASSERT_TRUE(wait_for_page(browser, "tab-2", app_page("newtab.html")));
  ASSERT_TRUE(wait_until([&] { return has_focus(browser, "tab-2"); }))
      << "the new tab's window never took the focus";
  type_text("hello world");
  EXPECT_TRUE(wait_until([&] { return field_value(browser, "tab-2", "q") == "hello world"; }))
      << "the search field holds " << field_value(browser, "tab-2", "q");
  // The switch to the new tab empties the address field; the words stay out.
  EXPECT_EQ(field_value(browser, "main", "url"), "");
}

}  // namespace
}  // namespace kalmora::testing
