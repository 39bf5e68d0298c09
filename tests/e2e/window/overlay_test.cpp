// Overlay regions: a box marked on a window's page shows through the windows
// kept above that window.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "base/gobject_ptr.h"
#include "e2e/loopback/loopback_server.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

TEST(Overlay, MarkedBoxShowsThroughTheChildWindowOnlyWhileMarked) {
  LoopbackServer server;
  server.serve("/parent.html",
               "<!doctype html><body style='margin:0;background:#0000ff'>"
               "<div id=box style='position:fixed;left:50px;top:50px;width:100px;height:100px;"
               "background:#ff0000'></div>");
  server.serve("/child.html", "<!doctype html><body style='margin:0;background:#00ff00'>");
  Browser browser;
  auto window = [&](const char* label, const char* path, double height, double top) {
    shell::WindowSettings s;
    s.label = label;
    s.page = shell::WebviewPage::external(server.url(path));
    s.inner_size = shell::LogicalSize{400, height};
    s.position = shell::LogicalPosition{0, top};
    s.decorations = false;
    if (top > 0) s.transient_for = "parent";
    s.keep_page = top == 0;
    return browser.app().build_window(s) && browser.wait_for_load(label);
  };
  ASSERT_TRUE(window("parent", "/parent.html", 300, 0));
  ASSERT_TRUE(window("child", "/child.html", 260, 40));

  auto origin = browser.app().get_window("parent")->inner_position().value();
  int bx = origin.x + 100, by = origin.y + 100;  // inside the box, below the child's top
  // Painting takes its time on a busy machine; the child's page comes up green.
  EXPECT_TRUE(wait_until([&] { return screen_pixel(bx, by) == 0x00ff00u; }, 10s))
      << "the child covers the box while it is unmarked";

  ASSERT_TRUE(browser.eval("parent", "box.setAttribute('data-overlay-region', ''); return true"));
  EXPECT_TRUE(wait_until([&] { return screen_pixel(bx, by) == 0xff0000u; }, 10s))
      << std::hex << screen_pixel(bx, by);
  EXPECT_EQ(screen_pixel(origin.x + 300, origin.y + 200), 0x00ff00u) << "the rest stays covered";

  ASSERT_TRUE(browser.eval("parent", "box.removeAttribute('data-overlay-region'); return true"));
  EXPECT_TRUE(wait_until([&] { return screen_pixel(bx, by) == 0x00ff00u; }, 10s));
}

}  // namespace
}  // namespace kalmora::testing
