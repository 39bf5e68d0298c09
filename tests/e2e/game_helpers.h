#pragma once
// Shared steps of the games tests: a game page in a window of its own, a
// fixed random source, and real clicks on page elements.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/e2e/gdk_input.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/page_helpers.h"

namespace kalmora::testing {

// Opens the game page `file` (as "snake.html") in a window `label` of its own.
inline bool open_game(const Browser& b, const std::string& file,
                      const std::string& label = "game") {
  return b.open_window(label, shell::WebviewPage::app("games/" + file));
}

// Replaces Math.random in the page of `label` by a small seeded generator,
// so a test can replay the same games.
inline void seed_random(const Browser& b, const std::string& label, unsigned seed) {
  auto r = b.eval(label, "let s = " + std::to_string(seed) + R"( >>> 0;
    Math.random = () => {
      s = (s + 0x6D2B79F5) >>> 0;
      let t = s;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    return true;)");
  ASSERT_TRUE(r) << r.error();
}

// The centre of the first element matching `selector`, in the page of
// `label`; {-1, -1} when there is none.
inline std::pair<double, double> centre_of(const Browser& b, const std::string& label,
                                           const std::string& selector) {
  json r = page_eval(b, label,
                     "const el = document.querySelector(" + json(selector).dump() +
                         R"();
      if (!el) return [-1, -1];
      const r = el.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];)");
  if (!r.is_array()) return {-1, -1};
  return {r[0].get<double>(), r[1].get<double>()};
}

// Clicks the element matching `selector` with the real pointer.
inline void click_element(const Browser& b, const std::string& label, const std::string& selector) {
  auto [x, y] = centre_of(b, label, selector);
  ASSERT_GE(x, 0) << "no element " << selector;
  click_in(label, x, y);
}

}  // namespace kalmora::testing
