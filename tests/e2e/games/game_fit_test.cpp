// Every game page fits the hub's frame at the main window's default size, at
// load and in the states that show the most: a game that is taller than the
// frame hides its buttons below the visible area, and its arrow keys scroll.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "e2e/games/game_helpers.h"
#include "e2e/games/hub_helpers.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"
#include "startup/setup_app.h"

namespace kalmora::testing {
namespace {

// Puts a game into the hub's frame in tab-1, drives it through scripted states and compares the
// scroll size of the game's document with the frame's client size after each one. kPages holds a
// FitCase per game, and the suite at the end makes a test with a Browser of its own from each. The
// order inside a test matters: the window size is checked first, then the game is picked and
// measured as loaded, then the random source and audio are replaced, and then the states run. The
// states share one loaded page, so a later script starts from whatever the earlier one left.
struct State {
  const char* name;
  const char* script;   // run in the game's page to reach the state
  const char* reached;  // holds in the game's page once it shows
};

struct FitCase {
  const char* id;
  // The title the game's page shows, which can differ from the id: flappy-bird loads a page called
  // Flappy Jump.
  const char* title;
  // May be empty, as for pixel-art; the test then measures the page at load alone.
  std::vector<State> states;  // after the state at load
};

// GoogleTest finds this by argument-dependent lookup and prints the id in messages; without it the
// parameter would appear as raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.id; }

// The scripts set the game's own globals one step before the end and let its own code take that
// step. In color-sort, tube 4 holds three v and tube 5 holds one, so selecting 5 and pouring into
// 4 makes the fourth full tube. In sliding-puzzle, tile 15 stands at index 15 beside the blank at
// 14, so one click finishes the order. A renamed variable or function in a game page breaks its
// entry here.
const FitCase kPages[] = {
    {"memory-match",
     "Memory Match",
     {{"won",
       "EMOJI.forEach(e => cards.map((c, i) => c.emoji === e ? i : -1).filter(i => i >= 0)"
       ".forEach(flipCard));",
       "!document.getElementById('win').classList.contains('hidden')"}}},
    {"sliding-puzzle",
     "Sliding Puzzle",
     {{"solved",
       "board = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 15]; blank = 14; render();"
       "clickTile(15);",
       "!document.getElementById('solved').classList.contains('hidden')"}}},
    {"color-sort",
     "Color Sort",
     {{"sorted",
       "const [r, b, g, a, v] = COLORS;"
       "tubes = [[r, r, r, r], [b, b, b, b], [g, g, g, g], [a, a, a, a], [v, v, v], [v], []];"
       "render(); clickTube(5); clickTube(4);",
       "!document.getElementById('sorted').classList.contains('hidden')"}}},
    {"maze-runner",
     "Maze Runner",
     {{"level complete",
       "player = {x: exit.x, y: exit.y - 1}; maze[exit.y - 1][exit.x] = OPEN; move(0, 1);",
       "level === 2"}}},
    {"snake",
     "Snake",
     {{"game over", "snake = [{x: 19, y: 10}, {x: 18, y: 10}, {x: 17, y: 10}]; step();",
       "!document.getElementById('over').classList.contains('hidden')"}}},
    {"brick-breaker",
     "Brick Breaker",
     {{"game over", "lives = 1; ball = {x: 240, y: 390, vx: 0, vy: 6};", "!running"}}},
    {"flappy-bird",
     "Flappy Jump",
     {{"playing", "flap();", "playing && frames > 0"},
      {"game over", "bird.y = 2000;", "!playing && frames > 0"}}},
    {"whack-a-mole",
     "Whack-a-Mole",
     {{"game over", "startGame(); score = 12; missed = 25; seconds = 1; tick();",
       "document.getElementById('msg').textContent.startsWith('🎉 Game Over!')"}}},
    {"math-quiz",
     "Math Challenge",
     {{"wrong answer",
       "setDifficulty('hard'); startGame();"
       "choose([...document.querySelectorAll('.choice')].find(b => +b.dataset.value !== answer));",
       "document.getElementById('feedback').textContent.startsWith('❌ Answer was')"},
      {"time up", "endGame();",
       "document.getElementById('feedback').textContent.startsWith('⏰ Time up!')"}}},
    {"word-scramble",
     "Word Scramble",
     {{"hint and feedback", "showHint(); check();",
       "document.getElementById('hint').textContent.startsWith('💡 Hint: ') &&"
       "document.getElementById('feedback').textContent === 'Fill all letters!'"}}},
    {"typing-race",
     "Typing Race",
     {{"time up", "finish();", "document.getElementById('result').style.display === 'block'"}}},
    {"pixel-art", "Pixel Art", {}},
    {"music-maker",
     "Music Maker",
     {{"playing", "play();", "document.querySelectorAll('#grid .cell.glow').length === 8"}}},
    {"tic-tac-toe",
     "Tic Tac Toe",
     {{"won", "place(0, 'X'); place(1, 'X'); place(2, 'X');",
       "over && document.querySelectorAll('.cell.win').length === 3"}}},
    {"simon-says",
     "Simon Says",
     {{"wrong", "sequence = [0]; inputOpen = true; press(1);",
       "document.getElementById('message').textContent.startsWith('❌ Wrong!')"}}},
    {"twenty-forty-eight",
     "2048",
     {{"reached 2048",
       "board = [2048, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]; move('right');",
       "document.getElementById('message').textContent === '🎉 You reached 2048!'"},
      {"game over",
       // Slid left, the last row gains a tile, 2 or 4, and no move remains.
       "board = [4, 8, 4, 8, 8, 4, 8, 4, 4, 8, 4, 8, 0, 8, 4, 8]; move('left');",
       "over && document.getElementById('message').textContent.startsWith('Game Over!')"}}},
};

class GameFit : public ::testing::TestWithParam<FitCase> {
 protected:
  void SetUp() override { open_games_hub(browser); }

  // The page's height and width against the frame's.
  void expect_fits(const std::string& state) {
    // A root element's scrollHeight is never less than its viewport, so content of 600 px in a 700
    // px frame reports 700. Equality is therefore the usual pass, and just an overflow gives a
    // larger number.
    json m = page_eval(browser, "tab-1", R"(
        const f = document.getElementById('gameFrame');
        const e = f.contentDocument.documentElement;
        return [e.scrollHeight, f.clientHeight, e.scrollWidth, f.clientWidth];)");
    // Guards the indexing below. A failed ASSERT leaves this helper only, so the calling test goes
    // on to its next step.
    ASSERT_TRUE(m.is_array()) << m;
    EXPECT_LE(m[0].get<int>(), m[1].get<int>())
        << GetParam().id << " " << state << ": the page is " << m[0] << " px tall in a frame of "
        << m[1] << " px";
    EXPECT_LE(m[2].get<int>(), m[3].get<int>())
        << GetParam().id << " " << state << ": the page is " << m[2] << " px wide in a frame of "
        << m[3] << " px";
  }

  Browser browser;
};

TEST_P(GameFit, FitsTheHubsFrameAtLoadAndAtItsEnd) {
  const FitCase& c = GetParam();
  auto main_size = browser.app().get_window("main")->inner_size();
  ASSERT_TRUE(main_size);
  // The frame's size follows from the window's, so a window of another size would make the
  // measurements meaningless; it stops the test here with a message of its own.
  ASSERT_EQ(main_size.value().width, MAIN_WINDOW_SIZE.width) << "not the default size";
  ASSERT_EQ(main_size.value().height, MAIN_WINDOW_SIZE.height) << "not the default size";

  ASSERT_EQ(page_eval(browser, "tab-1", "pickGame(" + json(c.id).dump() + "); return true"), true);
  ASSERT_TRUE(hub_game_shows(browser, c.title));
  expect_fits("at load");

  // Installed after the load, because the replacements live in the game's window and a new page
  // would lose them. Draws made from here on repeat, while those made during loading were not
  // seeded.
  ASSERT_EQ(page_eval(browser, "tab-1",
                      in_hub_game(seed_random(7) + std::string(kBrokenAudio) + " true")),
            true);
  for (const State& s : c.states) {
    SCOPED_TRACE(s.name);
    // The braces keep a script's const names, such as color-sort's r and b, local to the block,
    // and the closing true gives the evaluation a plain result.
    auto r = browser.eval("tab-1", in_hub_game("{" + std::string(s.script) + "} true"));
    ASSERT_TRUE(r) << r.error();
    // Some states show later than their script: brick-breaker only places the ball and leaves the
    // fall to the game's running loop.
    ASSERT_TRUE(wait_until(
        [&] { return page_eval(browser, "tab-1", in_hub_game(s.reached)) == true; }, 5s));
    expect_fits(s.name);
  }
  look(std::string("game_fit_") + c.id + ".png");
}

INSTANTIATE_TEST_SUITE_P(Pages, GameFit, ::testing::ValuesIn(kPages), NamedBy<&FitCase::id>{});

}  // namespace
}  // namespace kalmora::testing
