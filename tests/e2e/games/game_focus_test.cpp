// A game launched from the hub by a real click takes the keyboard: the
// first real key press reaches the game in its frame, with no click into the
// game first. Escape then stays the game's until the hub has the focus again.

#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "e2e/desktop/real_input.h"
#include "e2e/games/game_helpers.h"
#include "e2e/games/hub_helpers.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

struct KeyCase {
  const char* id;
  const char* title;
  const char* setup;  // run in the game's page before the key: gives the key's X name
  const char* took;   // holds in the game's page once the key has had its effect
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.id; }

const KeyCase kKeyGames[] = {
    // Slowed down, so that a busy machine cannot let it reach the wall first.
    {"snake", "Snake", "stopTimer(); interval = 1000; startTimer(); 'Down'",
     "snake[0].y === 11 && timer !== null"},
    // From the start cell a passage leads right or down.
    {"maze-runner", "Maze Runner", "maze[1][2] === OPEN ? 'Right' : 'Down'", "moves === 1"},
    {"twenty-forty-eight", "2048", "board = new Array(16).fill(0); board[0] = 2; draw(); 'Right'",
     "board[3] === 2"},
    {"flappy-bird", "Flappy Jump", "'space'", "frames > 0"},
    {"typing-race", "Typing Race", "words[0][0]",
     "started && document.getElementById('typed').value === words[0][0]"},
};

class GameFocus : public ::testing::Test {
 protected:
  void SetUp() override {
    open_games_hub(browser);
    ASSERT_TRUE(focus_window(browser, "tab-1"));
    pump_for(200ms);  // first layout, before real clicks
  }

  void real_click(const std::string& selector) {
    auto p = element_point(browser, "tab-1", selector);
    ASSERT_TRUE(p) << "no element " << selector;
    click_at(*p);
  }

  bool game_holds(const std::string& expr) {
    return wait_until([&] { return page_eval(browser, "tab-1", in_hub_game(expr)) == true; }, 5s);
  }

  json hub_frame() {
    return page_eval(browser, "tab-1",
                     "const f = document.getElementById('gameFrame'); "
                     "return f ? f.getAttribute('src') : null");
  }

  Browser browser;
};

class KeyGame : public GameFocus, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyGame, AnswersTheFirstRealKeyAfterACardClick) {
  const KeyCase& c = GetParam();
  real_click(std::string("#gameGrid .card[data-id='") + c.id + "']");
  ASSERT_TRUE(hub_game_shows(browser, c.title));
  json key = page_eval(browser, "tab-1", in_hub_game(c.setup));
  ASSERT_TRUE(key.is_string()) << key;

  key_tap(key.get<std::string>());
  EXPECT_TRUE(game_holds(c.took)) << "the key did not reach " << c.id;
  EXPECT_EQ(
      page_eval(browser, "tab-1",
                "return [scrollY, document.getElementById('gameFrame').contentWindow.scrollY]"),
      json::array({0, 0}))
      << "nothing scrolls";
}

INSTANTIATE_TEST_SUITE_P(Games, KeyGame, ::testing::ValuesIn(kKeyGames), NamedBy<&KeyCase::id>{});

TEST_F(GameFocus, PlayGivesTheGameTheKeysAndEscapeIsTheHubsOnlyWithTheFocus) {
  real_click("#gameGrid .card[data-id='maze-runner']");
  ASSERT_TRUE(hub_game_shows(browser, "Maze Runner"));

  // The focus is in the game: Escape is the game's, and the game stays. The
  // move after it arrives later, so Escape has been handled by then.
  key_tap("Escape");
  json key = page_eval(browser, "tab-1", in_hub_game("maze[1][2] === OPEN ? 'Right' : 'Down'"));
  ASSERT_TRUE(key.is_string()) << key;
  key_tap(key.get<std::string>());
  EXPECT_TRUE(game_holds("moves === 1"));
  EXPECT_EQ(hub_frame(), "games/maze-runner.html");

  // A click on the hub gives the hub the focus: Escape ends the game.
  real_click("#infoBar");
  key_tap("Escape");
  ASSERT_TRUE(wait_until([&] { return hub_frame().is_null(); }, 5s));

  // "▶ Play" starts it afresh, and it takes the keys at once.
  real_click("#playBtn");
  ASSERT_TRUE(hub_game_shows(browser, "Maze Runner"));
  key = page_eval(browser, "tab-1", in_hub_game("maze[1][2] === OPEN ? 'Right' : 'Down'"));
  ASSERT_TRUE(key.is_string()) << key;
  key_tap(key.get<std::string>());
  EXPECT_TRUE(game_holds("moves === 1"));
}

}  // namespace
}  // namespace kalmora::testing
