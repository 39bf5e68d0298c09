// Where the window manager really puts the tab windows: the X server's own
// geometry of the tab window against the main window's, with the main window
// reaching past each edge of the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "case_names.h"
#include "e2e/desktop/x11_helpers.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

constexpr int kBand = 84;

// Where the tab window must be on the screen, from where the main window is.
std::optional<XRect> expected_tab_rect(const Browser& b) {
  auto main = x_geometry("main");
  if (!main) return std::nullopt;
  const int scale = int(b.app().get_window("main")->scale_factor().value());
  return XRect{main->x, main->y + kBand * scale, main->width,
               std::max(main->height - kBand * scale, 100 * scale)};
}

std::string describe(const std::optional<XRect>& r) {
  return r ? ::testing::PrintToString(*r) : "(not mapped)";
}

// The tab window reaches its place and is still there a moment later.
::testing::AssertionResult stays_in_place(const Browser& b, const std::string& label) {
  auto in_place = [&] {
    auto want = expected_tab_rect(b);
    return want && x_geometry(label) == want;
  };
  if (wait_until(in_place, 5s)) {
    pump_for(400ms);
    if (in_place()) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << label << " at " << describe(x_geometry(label)) << ", main at "
         << describe(x_geometry("main")) << ", expected " << describe(expected_tab_rect(b));
}

struct Edge {
  const char* name;
  int x, y;  // where the main window goes, on a 1920 x 1200 screen
};

void PrintTo(const Edge& edge, std::ostream* out) { *out << edge.name; }

// Moves the main window and waits until the X server has it there.
void move_main_to(const Browser& b, int x, int y) {
  b.app().get_window("main")->set_position({double(x), double(y)});
  ASSERT_TRUE(wait_until([&] {
    auto g = x_geometry("main");
    return g && g->x == x && g->y == y;
  })) << "main at "
      << describe(x_geometry("main"));
}

class TabWindowPlacement : public ::testing::TestWithParam<Edge> {};

TEST_P(TabWindowPlacement, TabWindowsStayBelowTheBandWithTheMainWindowPastAnEdge) {
  Browser browser;
  wait_for_first_tab(browser);
  if (!window_manager_running()) GTEST_SKIP() << "needs a window manager";
  const Edge edge = GetParam();
  move_main_to(browser, edge.x, edge.y);
  EXPECT_TRUE(stays_in_place(browser, "tab-1")) << "after the move";

  ASSERT_EQ(query(browser, "create_tab")["id"], "tab-2");
  EXPECT_TRUE(stays_in_place(browser, "tab-2")) << "a new tab";

  ASSERT_EQ(query(browser, "switch_tab", {{"tabId", "tab-1"}}), nullptr);
  EXPECT_TRUE(stays_in_place(browser, "tab-1")) << "a switch";

  mark_page(browser, "tab-1");
  ASSERT_EQ(query(browser, "navigate_tab", {{"url", "kalmora://newtab"}}), nullptr);
  ASSERT_TRUE(wait_for_page(browser, "tab-1", app_page("newtab.html")));
  EXPECT_TRUE(stays_in_place(browser, "tab-1")) << "a navigation's rebuild";
  screenshot(std::string("tab-placement-") + edge.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(Edges, TabWindowPlacement,
                         ::testing::Values(Edge{"left", -300, 150}, Edge{"right", 920, 150},
                                           Edge{"top", 260, -40}, Edge{"bottom", 260, 500}),
                         NamedBy<&Edge::name>{});

TEST(TabWindowPlacement, ActiveTabFollowsMaximiseAndRestore) {
  Browser browser;
  wait_for_first_tab(browser);
  if (!window_manager_running()) GTEST_SKIP() << "needs a window manager";
  move_main_to(browser, 700, 500);
  auto main = *browser.app().get_window("main");
  main.maximize();
  ASSERT_TRUE(wait_until([&] { return main.is_maximized().value(); }));
  EXPECT_TRUE(stays_in_place(browser, "tab-1")) << "maximised";
  main.unmaximize();
  ASSERT_TRUE(wait_until([&] { return !main.is_maximized().value(); }));
  EXPECT_TRUE(stays_in_place(browser, "tab-1")) << "restored";
  EXPECT_EQ(x_geometry("main")->x, 700);
}

TEST(TabWindowPlacement, FullscreenTabIsLeftAloneAndComesBackInPlace) {
  Browser browser;
  wait_for_first_tab(browser);
  if (!window_manager_running()) GTEST_SKIP() << "needs a window manager";
  move_main_to(browser, 300, 200);
  ASSERT_TRUE(stays_in_place(browser, "tab-1"));
  auto tab = *browser.app().get_window("tab-1");
  auto whole_screen = [&] {
    auto full = tab.is_fullscreen();
    return full && full.value() && x_geometry("tab-1") == (XRect{0, 0, 1920, 1200});
  };
  tab.set_fullscreen(true);
  ASSERT_TRUE(wait_until(whole_screen)) << "tab at " << describe(x_geometry("tab-1"));
  pump_for(400ms);
  EXPECT_TRUE(whole_screen()) << "pulled back while fullscreen: " << describe(x_geometry("tab-1"));
  tab.set_fullscreen(false);
  EXPECT_TRUE(stays_in_place(browser, "tab-1")) << "after fullscreen";
}

// ---- the title row's drag, with real pointer events ------------------------

// Counts, in window.__drags, the chrome page's drag requests the shell has
// carried out.
void count_drags(const Browser& b) {
  ASSERT_EQ(page_eval(b, "main", R"(
    const w = window.__APP__.window.getCurrentWindow();
    const start = w.startDragging.bind(w);
    window.__drags = 0;
    w.startDragging = () => start().finally(() => window.__drags++);
    return true;)"),
            true);
}

bool drags_done(const Browser& b, int count) {
  return wait_until([&] { return page_eval(b, "main", "return window.__drags") == count; });
}

// A point of the title row away from the logo and the window buttons.
XRect title_row_point() {
  auto main = *x_geometry("main");
  return {main.x + main.width / 2, main.y + 15, 0, 0};
}

class TitleRowDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    wait_for_first_tab(browser);
    if (!window_manager_running()) GTEST_SKIP() << "needs a window manager";
    // Past the left edge, where a tab window must not be pushed back inside.
    move_main_to(browser, -200, 100);
    count_drags(browser);
  }
  void TearDown() override { pointer_button(false); }
  Browser browser;
};

TEST_F(TitleRowDrag, TabWindowFollowsEveryStepWhileTheButtonIsHeld) {
  const XRect press = title_row_point();
  pointer_move(press.x, press.y);
  pointer_button(true);
  ASSERT_TRUE(drags_done(browser, 1));
  for (int step = 1; step <= 4; ++step) {
    pointer_move(press.x + 60 * step, press.y + 25 * step);
    ASSERT_TRUE(wait_until([&] {
      auto g = x_geometry("main");
      return g && g->x == -200 + 60 * step && g->y == 100 + 25 * step;
    })) << "step "
        << step << ": main at " << describe(x_geometry("main"));
    EXPECT_TRUE(stays_in_place(browser, "tab-1")) << "step " << step << ", button held";
  }
  screenshot("title-row-drag.png");  // for people to look at, mid-drag
  pointer_button(false);
  pointer_move(press.x + 400, press.y + 300);
  pump_for(400ms);
  EXPECT_EQ(x_geometry("main"), (XRect{40, 200, 1400, 900})) << "moved after the release";
  EXPECT_TRUE(stays_in_place(browser, "tab-1")) << "after the release";
}

TEST_F(TitleRowDrag, QuickClickLeavesTheWindowWhereItIs) {
  const XRect press = title_row_point();
  click_at(press.x, press.y);
  ASSERT_TRUE(drags_done(browser, 1));
  for (int step = 1; step <= 4; ++step) pointer_move(press.x + 60 * step, press.y + 40 * step);
  pump_for(400ms);
  EXPECT_EQ(x_geometry("main"), (XRect{-200, 100, 1400, 900})) << "the window followed the pointer";
}

}  // namespace
}  // namespace kalmora::testing
