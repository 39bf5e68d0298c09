#pragma once
// An outside page in a tab of its own, for tests that look at what it draws.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/page_helpers.h"

namespace kalmora::testing {

struct OutsideTab {
  std::string id;
  int x = 0, y = 0;  // the page's top left on the screen
};

// Serves `page` at `path` and opens it in a new tab once the first tab is in
// (it would open above ours), and waits for its load; none, with a test
// failure, when it fails.
inline std::optional<OutsideTab> open_outside_page(const Browser& b, LoopbackServer& server,
                                                   const std::string& path, std::string page) {
  server.serve(path, std::move(page));
  wait_for_first_tab(b);
  json tab = query(b, "create_tab", {{"url", server.url(path)}});
  OutsideTab t{tab.value("id", "")};
  if (!b.wait_for_load(t.id)) {
    ADD_FAILURE() << "the tab did not load: " << tab;
    return std::nullopt;
  }
  auto origin = b.app().get_window(t.id)->inner_position();
  if (!origin) {
    ADD_FAILURE() << "no position for " << t.id;
    return std::nullopt;
  }
  t.x = origin.value().x;
  t.y = origin.value().y;
  return t;
}

}  // namespace kalmora::testing
