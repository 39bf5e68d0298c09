#pragma once
// Shared steps of the tests that play games inside the games hub: the hub in
// the first tab, the game loaded in its frame, and script run in the game.

#include <gtest/gtest.h>

#include <string>

#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {

// Opens the games hub in the first tab, as the menu's link does.
inline void open_games_hub(const Browser& b) {
  wait_for_first_tab(b);
  mark_page(b, "tab-1");
  ASSERT_EQ(query(b, "navigate_tab", {{"url", "kalmora://games"}}), nullptr);
  ASSERT_TRUE(wait_for_page(b, "tab-1", app_page("games.html")));
}

// Waits until the hub's game frame shows a loaded page titled `title`.
inline bool hub_game_shows(const Browser& b, const std::string& title) {
  return wait_until(
      [&] {
        return page_eval(b, "tab-1", R"(const f = document.getElementById('gameFrame');
            return !!f && !!f.contentDocument && f.contentDocument.readyState === 'complete' &&
                   f.contentDocument.title;)") == title;
      },
      10s);
}

// A script for the hub that evaluates `expr` in the game's page and gives
// its value.
inline std::string in_hub_game(const std::string& expr) {
  return "return document.getElementById('gameFrame').contentWindow.eval(" + json(expr).dump() +
         ")";
}

}  // namespace kalmora::testing
