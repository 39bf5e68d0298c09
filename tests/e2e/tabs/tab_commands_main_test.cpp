// Commands that take a tab id act on tab windows only: "main" passed to each
// of them, or a window command of a tab's page aimed at the main window,
// leaves the main window and the program as they were.

#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "e2e/pages/page_helpers.h"

namespace kalmora::testing {
namespace {

struct Aimed {
  const char* name;
  const char* from;  // the window whose page sends the commands
  std::vector<std::pair<std::string, json>> commands;
};

const Aimed kAimed[] = {
    {"close_tab", "main", {{"close_tab", {{"tabId", "main"}}}}},
    {"switch_tab", "main", {{"switch_tab", {{"tabId", "main"}}}}},
    {"navigation after switching to main",
     "main",
     {{"switch_tab", {{"tabId", "main"}}},
      {"navigate_tab", {{"url", "https://example.invalid/"}}},
      {"tab_go_back", json::object()},
      {"tab_go_forward", json::object()},
      {"tab_reload", json::object()}}},
    {"window commands of a tab's page",
     "tab-1",
     {{"plugin:window|close", {{"label", "main"}}},
      {"plugin:window|minimize", {{"label", "main"}}},
      {"plugin:window|hide", {{"label", "main"}}},
      {"plugin:window|set_title", {{"label", "main"}, {"value", "taken"}}}}},
};

void PrintTo(const Aimed& aimed, std::ostream* os) { *os << aimed.name; }

class MainWindowAsTab : public ::testing::TestWithParam<Aimed> {};

TEST_P(MainWindowAsTab, LeavesTheMainWindowAndTheProgramAsTheyWere) {
  const Aimed& aimed = GetParam();
  Browser browser;
  wait_for_first_tab(browser);
  auto main = *browser.app().get_window("main");
  main.set_position({120, 60});
  pump_for(500ms);
  const auto position = main.outer_position().value();
  const auto title = main.title().value();
  mark_page(browser, "main");

  for (const auto& [command, args] : aimed.commands)
    (void)browser.invoke(aimed.from, command, args);
  // The main window moved by hand must stay where it was put.
  main.set_position({140, 70});
  pump_for(1500ms);

  ASSERT_FALSE(browser.finished());
  ASSERT_TRUE(browser.app().get_window("main"));
  EXPECT_TRUE(is_visible(browser, "main"));
  EXPECT_FALSE(main.is_minimized().value());
  EXPECT_EQ(main.title().value(), title);
  auto moved = main.outer_position().value();
  EXPECT_EQ(moved.x - position.x, 20);
  EXPECT_EQ(moved.y - position.y, 10);
  EXPECT_EQ(page_eval(browser, "main", "return !!window.__stale && location.href"),
            app_page("shell.html"));
  EXPECT_TRUE(browser.app().get_window("tab-1"));
}

INSTANTIATE_TEST_SUITE_P(Commands, MainWindowAsTab, ::testing::ValuesIn(kAimed),
                         NamedBy<&Aimed::name>{});

TEST(MainWindowAsTabRecord, SwitchToMainIsRecordedVerbatimAndHidesTheTabs) {
  Browser browser;
  wait_for_first_tab(browser);
  ASSERT_EQ(query(browser, "switch_tab", {{"tabId", "main"}}), nullptr);
  EXPECT_EQ(query(browser, "get_active_tab"), "main");
  EXPECT_TRUE(wait_until([&] { return !is_visible(browser, "tab-1"); }));
  EXPECT_TRUE(is_visible(browser, "main"));
}

}  // namespace
}  // namespace kalmora::testing
