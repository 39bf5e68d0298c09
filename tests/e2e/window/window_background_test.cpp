// What the windows show before their pages have painted: the pages' own
// background, never the toolkit's light grey or the web view's white.

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "e2e/desktop/x11_helpers.h"
#include "e2e/loopback/loopback_server.h"
#include "e2e/loopback/loopback_socket.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

constexpr unsigned kPageBackground = 0x0a0f1c;  // the pages' --bg
constexpr unsigned kBandBackground = 0x111827;  // the chrome page's --s1

// A server that takes connections and never answers: a page from it stays
// before its load for as long as the test looks.
class SilentServer {
 public:
  SilentServer() { fd_ = listen_on_loopback(port_); }
  ~SilentServer() { close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The colours at a few points of window `label` from `top` down, or nothing
// while it is not on the screen.
std::optional<std::set<unsigned>> colours_below(const std::string& label, int top) {
  auto g = x_geometry(label);
  if (!g) return std::nullopt;
  std::set<unsigned> seen;
  for (int y : {top + 16, g->height / 2, g->height - 40})
    for (int x : {20, g->width / 2, g->width - 20}) seen.insert(screen_pixel(g->x + x, g->y + y));
  return seen;
}

std::string hex(const std::set<unsigned>& colours) {
  std::string out;
  char buf[16];
  for (unsigned c : colours) {
    std::snprintf(buf, sizeof buf, " #%06x", c);
    out += buf;
  }
  return out;
}

TEST(WindowBackground, MainWindowBelowTheBandShowsThePaletteBeforeTheFirstTab) {
  Browser browser;
  std::set<unsigned> seen;
  int looks = 0;
  // From the main window's mapping until the first tab covers the area.
  ASSERT_TRUE(wait_until([&] {
    if (x_geometry("tab-1")) return true;
    if (auto colours = colours_below("main", 84)) {
      seen.insert(colours->begin(), colours->end());
      ++looks;
    }
    return false;
  }));
  ASSERT_GT(looks, 0) << "the first tab came before the main window was on the screen";
  seen.erase(kPageBackground);
  seen.erase(kBandBackground);
  EXPECT_TRUE(seen.empty()) << "also seen:" << hex(seen);
}

TEST(WindowBackground, TabWindowShowsThePaletteBeforeItsPageLoads) {
  SilentServer server;
  Browser browser;
  wait_for_first_tab(browser);
  // A new tab, then the same tab rebuilt by a navigation.
  for (const char* step : {"create_tab", "navigate_tab"}) {
    ASSERT_EQ(query(browser, step, {{"url", server.url()}}).is_object(),
              std::string(step) == "create_tab")
        << step;
    ASSERT_TRUE(wait_until([&] { return is_visible(browser, "tab-2") && x_geometry("tab-2"); }))
        << step;
    std::set<unsigned> seen;
    for (int look = 0; look < 40; ++look) {
      auto colours = colours_below("tab-2", 0);
      ASSERT_TRUE(colours) << step;
      seen.insert(colours->begin(), colours->end());
      pump_for(10ms);
    }
    EXPECT_EQ(seen, std::set<unsigned>{kPageBackground}) << step << ":" << hex(seen);
  }
}

TEST(WindowBackground, AnOutsidePageWithoutABackgroundOfItsOwnIsWhite) {
  LoopbackServer server;
  server.serve("/plain.html", "<!doctype html><title>Plain</title><p>text");
  server.serve("/dark.html",
               "<!doctype html><title>Dark</title><body style='background:#203040'><p>text");
  Browser browser;
  wait_for_first_tab(browser);
  for (auto [path, colour] : {std::pair{"/plain.html", 0xffffffu}, {"/dark.html", 0x203040u}}) {
    ASSERT_TRUE(query(browser, "navigate_tab", {{"url", server.url(path)}}).is_null()) << path;
    ASSERT_TRUE(wait_until([&, path = path] {
      return url_of(browser, "tab-1") == server.url(path);
    })) << path;
    ASSERT_TRUE(browser.wait_for_load("tab-1")) << path;
    std::set<unsigned> seen;
    EXPECT_TRUE(wait_until(
        [&, colour = colour] {
          auto colours = colours_below("tab-1", 40);
          if (colours) seen = *colours;
          return seen == std::set<unsigned>{colour};
        },
        10s))
        << path << ":" << hex(seen);
  }
}

}  // namespace
}  // namespace kalmora::testing
