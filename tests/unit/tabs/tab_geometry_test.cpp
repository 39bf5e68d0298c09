// Placement and viewport of tab windows, and the settings they are built with.

#include "tabs/tab_geometry.h"

#include <gtest/gtest.h>

#include "case_names.h"

namespace kalmora {
namespace {

using shell::Error;
using shell::PhysicalPosition;
using shell::PhysicalSize;
using shell::Result;

// The five numbers after the viewport are not all inputs: x, y, width and height are the expected
// placement in logical pixels.
struct PlacementCase {
  const char* name;
  Viewport viewport;
  double x, y, width, height;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class TabPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// The chrome band takes 84 logical pixels from the top. The tab keeps the window's x and width,
// starts at y + 84 and gets the height less 84, but at least 100. A window 150 high would leave
// 66, so the tab gets 100 and reaches past the window's lower edge; a height of 184 meets the
// floor exactly.
TEST_P(TabPlacementTest, PlacesBelowTheChromeBand) {
  const PlacementCase& c = GetParam();
  TabPlacement p = tab_placement(c.viewport);
  EXPECT_DOUBLE_EQ(p.position.x, c.x);
  EXPECT_DOUBLE_EQ(p.position.y, c.y);
  EXPECT_DOUBLE_EQ(p.size.width, c.width);
  EXPECT_DOUBLE_EQ(p.size.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabPlacementTest,
    ::testing::Values(
        PlacementCase{"HiDpiMainWindow", {100, 50, 1400, 900}, 100, 134, 1400, 816},
        PlacementCase{"MinimumMainWindow", {0, 0, 800, 600}, 0, 84, 800, 516},
        PlacementCase{"LowWindowGetsTheFloor", {10, 20, 900, 150}, 10, 104, 900, 100},
        PlacementCase{"ExactlyAtTheFloor", {0, 0, 900, 184}, 0, 84, 900, 100},
        PlacementCase{"NoMainWindow", FALLBACK_VIEWPORT, 100, 184, 1400, 816},
        PlacementCase{"FractionsKept", {10.5, 20.25, 933.5, 700.5}, 10.5, 104.25, 933.5, 616.5}),
    NamedBy<&PlacementCase::name>{});

// Each query result carries either a value or an Error, so a case can let any one of the three
// fail on its own.
struct ViewportCase {
  const char* name;
  Result<PhysicalPosition> position;
  Result<PhysicalSize> size;
  Result<double> scale;
  Viewport expected;
};
void PrintTo(const ViewportCase& c, std::ostream* os) { *os << c.name; }

class TabViewportTest : public ::testing::TestWithParam<ViewportCase> {};

// Position and size are divided by the scale. Each failed query is replaced separately: position
// by 100, 100, size by 1400 x 900 and scale by 1. The replacements count as physical pixels and
// are divided too, so a failed position at scale 2 gives 50, 50, and a failed size gives 700 x
// 450.
TEST_P(TabViewportTest, ConvertsToLogicalPixelsWithPerQueryFallbacks) {
  const ViewportCase& c = GetParam();
  // The comparison is exact. It holds because the cases divide by 1 or 2, which loses nothing in a
  // double; a scale such as 1.1 would need a tolerance.
  EXPECT_EQ(viewport_from(c.position, c.size, c.scale), c.expected);
}

// One error serves for each kind of failed query. Its text plays no part in the expected
// viewports.
const Error kFailed{"the window is gone"};

INSTANTIATE_TEST_SUITE_P(
    Cases, TabViewportTest,
    ::testing::Values(
        ViewportCase{"ScaleTwo",
                     PhysicalPosition{200, 100},
                     PhysicalSize{2800, 1800},
                     2.0,
                     {100, 50, 1400, 900}},
        ViewportCase{
            "ScaleOne", PhysicalPosition{0, 0}, PhysicalSize{800, 600}, 1.0, {0, 0, 800, 600}},
        // On a scale-2 display a failed scale query leaves physical pixels.
        ViewportCase{"ScaleFails",
                     PhysicalPosition{200, 100},
                     PhysicalSize{2800, 1800},
                     kFailed,
                     {200, 100, 2800, 1800}},
        ViewportCase{"PositionFails", kFailed, PhysicalSize{2800, 1800}, 2.0, {50, 50, 1400, 900}},
        ViewportCase{"SizeFails", PhysicalPosition{200, 100}, kFailed, 2.0, {100, 50, 700, 450}},
        ViewportCase{"AllFail", kFailed, kFailed, kFailed, {100, 100, 1400, 900}},
        ViewportCase{"NegativePosition",
                     PhysicalPosition{-300, -50},
                     PhysicalSize{1000, 800},
                     2.0,
                     {-150, -25, 500, 400}},
        ViewportCase{"NotTruncated",
                     PhysicalPosition{301, 151},
                     PhysicalSize{1001, 901},
                     2.0,
                     {150.5, 75.5, 500.5, 450.5}}),
    NamedBy<&ViewportCase::name>{});

TEST(TabWindowSettings, BorderlessTransientAndOffTheTaskbar) {
  TabPlacement placement{{100, 134}, {1400, 816}};
  // The third argument decides whether the window starts visible; this test passes false and the
  // next one true.
  shell::WindowSettings s = tab_window_settings(
      "tab-3", PageTarget{PageTarget::Kind::BuiltIn, "newtab.html"}, false, placement);
  EXPECT_EQ(s.label, "tab-3");
  EXPECT_EQ(s.page.kind, shell::WebviewPage::Kind::App);
  EXPECT_EQ(s.page.value, "newtab.html");
  EXPECT_EQ(s.title, "KalmoraAI Tab");
  // Both are optionals that the next lines dereference, so the test has to stop here if either is
  // empty.
  ASSERT_TRUE(s.inner_size && s.position);
  EXPECT_EQ(s.inner_size->width, 1400);
  EXPECT_EQ(s.inner_size->height, 816);
  EXPECT_EQ(s.position->x, 100);
  EXPECT_EQ(s.position->y, 134);
  EXPECT_FALSE(s.visible);
  EXPECT_FALSE(s.decorations);
  EXPECT_TRUE(s.skip_taskbar);
  // The tab is tied to the window labelled "main"; comparing with a filled optional also fails if
  // no owner is set.
  EXPECT_EQ(s.transient_for, std::optional<std::string>("main"));
  // Everything else stays as the shell makes it.
  shell::WindowSettings defaults;
  // Comparing with a fresh WindowSettings instead of literals keeps the test valid when the shell
  // changes its defaults.
  EXPECT_EQ(s.focused, defaults.focused);
  EXPECT_EQ(s.resizable, defaults.resizable);
  EXPECT_EQ(s.centered, defaults.centered);
  EXPECT_FALSE(s.min_inner_size);
}

TEST(TabWindowSettings, OutsideAddressLoadsAsIs) {
  shell::WindowSettings s = tab_window_settings(
      "tab-1", PageTarget{PageTarget::Kind::Outside, "http://127.0.0.1:8080/"}, true, {});
  EXPECT_EQ(s.page.kind, shell::WebviewPage::Kind::External);
  EXPECT_EQ(s.page.value, "http://127.0.0.1:8080/");
  EXPECT_TRUE(s.visible);
}

}  // namespace
}  // namespace kalmora
