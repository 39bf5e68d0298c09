// What an outside site draws in its tab reaches the screen, WebGL and 3D
// transforms included, however the machine draws pages (with or without a
// GPU to composite on).

#include <gtest/gtest.h>

#include <string>

#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/page_helpers.h"

namespace kalmora::testing {
namespace {

// A WebGL canvas cleared to red at the top left, and a blue square turned in
// 3D beside it.
constexpr const char* kDrawingPage = R"html(<!doctype html><title>Drawing</title>
<body style="margin:0;background:#fff">
<canvas id="gl" width="200" height="200"></canvas>
<div style="position:absolute;left:260px;top:40px;width:120px;height:120px;background:#00f;
            transform:perspective(300px) rotateY(35deg)"></div>
<script>
  const gl = document.getElementById('gl').getContext('webgl');
  window.__webgl = !!gl;
  if (gl) { gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); }
</script>)html";

TEST(OutsideDrawing, WebGlAndThreeDimensionalTransformsReachTheScreen) {
  LoopbackServer server;
  server.serve("/draw.html", kDrawingPage);
  Browser browser;
  wait_for_first_tab(browser);  // the terms tab would open above ours
  json tab = query(browser, "create_tab", {{"url", server.url("/draw.html")}});
  const std::string id = tab.value("id", "");
  ASSERT_TRUE(browser.wait_for_load(id)) << tab;
  EXPECT_EQ(page_eval(browser, id, "return window.__webgl"), true);

  auto origin = browser.app().get_window(id)->inner_position();
  ASSERT_TRUE(origin);
  const int x = origin.value().x, y = origin.value().y;
  // The canvas's middle, and the turned square's middle (its edges move).
  EXPECT_TRUE(wait_until([&] {
    return screen_pixel(x + 100, y + 100) == 0xff0000u &&
           screen_pixel(x + 320, y + 100) == 0x0000ffu;
  })) << std::hex
      << screen_pixel(x + 100, y + 100) << " " << screen_pixel(x + 320, y + 100);
  // Outside the square, the page's own white.
  EXPECT_EQ(screen_pixel(x + 600, y + 300), 0xffffffu);
}

}  // namespace
}  // namespace kalmora::testing
