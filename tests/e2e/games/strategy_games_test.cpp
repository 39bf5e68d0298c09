// The strategy games: Tic Tac Toe against its computer, Simon Says with its
// timed playback, and 2048 with the arrow keys and swipes.

#include <gtest/gtest.h>

#include <string>

#include "e2e/desktop/real_input.h"
#include "e2e/games/game_helpers.h"

namespace kalmora::testing {
namespace {

// ---- Tic Tac Toe ------------------------------------------------------------

class TicTacToe : public GameTest {
 protected:
  // Each test starts on a freshly opened page, so the scores and globals that the scripts below
  // read begin at their initial values.
  void SetUp() override { open_game(browser, "tic-tac-toe.html"); }
  // Clicks and reads the board in one script, so no timer of the page can run in between: the
  // result shows X's mark but not yet the computer's reply. Empty cells are empty strings, so X in
  // cell 0 alone reads "X,,,,,,,,".
  json click_cell(int i) {
    return run(dom_click("cellEls[" + std::to_string(i) + "]") + "return board.join(',')");
  }
  // Also stops when the game is over, because a computer move that ends it need not hand the turn
  // back to X.
  bool wait_for_turn() {
    return wait_until([&] { return run("return turn === 'X' || over") == true; }, 3s);
  }
  // Gives the status text, the indices of the highlighted cells in board order, and the tally as
  // "player computer draws".
  json status() {
    return run(R"(return [document.getElementById('status').textContent,
        [...document.querySelectorAll('.cell.win')].map(c => cellEls.indexOf(c)),
        [playerWins, computerWins, draws].join(' ')];)");
  }
};

// Calls the page's computerMove directly on fixed boards, with no clicks or delays. In "OO.XX...."
// both sides have two in a row: O could finish at 2 and X at 5, and the expected 2 shows that
// winning goes before blocking.
TEST_F(TicTacToe, TheComputerWinsBlocksThenTakesCentreCornerOrFirstEmpty) {
  const struct {
    const char* board;  // reading order, '.' empty
    const char* cells;  // the cells it may take
  } cases[] = {
      {"OO.XX....", "[2]"},  // its own win before the block
      {"XX.O.....", "[2]"},  // block
      {"X.X.O....", "[1]"},  // block on the first line of the scan
      {"O..XX.O..", "[5]"},  // block the row; no win for O
      {"OXO.XX.O.", "[3]"},  // block
      {"X........", "[4]"},  // centre after a corner
      {"....X....", "[0,2,6,8]"}, {"X...O...X", "[2,6]"}, {"XOXOOXXXO", "[-1]"},  // full
      {"XOXXOOO.X", "[7]"},                                                       // block the last
      {"OXOXXOXOX", "[-1]"},      {"XOX.O.OXX", "[5]"},  // block on column 2-5-8
      {"XOXXOOOX.", "[8]"},                              // first empty
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.board);
    // Where several cells are equally good the choice is random, so 40 seeded draws gather them in
    // a set, and the test expects every allowed cell to turn up, such as all four corners once X
    // holds the centre. All draws share the array b, so computerMove must leave it unchanged. The
    // default sort compares as text, which is right for single digits.
    json taken = run(seed_random(2) + "const b = " + json(c.board).dump() + R"(.split('')
        .map(ch => ch === '.' ? '' : ch);
        const seen = new Set();
        for (let n = 0; n < 40; n++) seen.add(computerMove(b));
        return [...seen].sort();)");
    EXPECT_EQ(taken, json::parse(c.cells));
  }
}

TEST_F(TicTacToe, AGameToADrawAndOneTheComputerWins) {
  EXPECT_EQ(status(), json::parse(R"(["Your turn!", [], "0 0 0"])"));
  // Draw: X 0, O 4, X 1, O 2 (block), X 6, O 3 (block), X 5, O 8 (corner), X 7.
  for (auto [x, board] : {std::pair{0, "X,,,,O,,,,"},
                          {1, "X,X,O,,O,,,,"},
                          {6, "X,X,O,O,O,,X,,"},
                          {5, "X,X,O,O,O,X,X,,O"}}) {
    // The first click's result is kept as the reference for the second. The second click goes to
    // cells 3, 4, 0 and 8 in turn. Cells 3 and 8 are empty at that moment, so there only the
    // computer's pending turn can explain why the click is ignored.
    json now = click_cell(x);
    EXPECT_EQ(run("return document.getElementById('status').textContent"), "Computer thinking...");
    EXPECT_EQ(click_cell((x + 3) % 9), now) << "clicks while the computer thinks do nothing";
    ASSERT_TRUE(wait_for_turn());
    EXPECT_EQ(run("return board.join(',')"), board);
  }
  // X's fifth mark fills the ninth cell, so no reply follows and the result can be read without
  // waiting.
  click_cell(7);
  EXPECT_EQ(status(), json::parse(R"(["Draw!", [], "0 0 1"])"));
  EXPECT_EQ(click_cell(0), "X,X,O,O,O,X,X,X,O") << "the game is over";

  // New Game clears the board but keeps the tally, so the draw still counts in the next result.
  run(dom_click("document.getElementById('newGame')") + "return 1");
  EXPECT_EQ(status(), json::parse(R"(["Your turn!", [], "0 0 1"])"));
  // O answers 1 with the centre, 4, and then 1 and 2 with a block at 0. That gives it two cells of
  // the diagonal 0-4-8.
  for (int x : {1, 2}) {
    click_cell(x);
    ASSERT_TRUE(wait_for_turn());
  }
  click_cell(3);  // O holds 0 and 4 and takes 8
  ASSERT_TRUE(wait_for_turn());
  EXPECT_EQ(status(), json::parse(R"(["Computer wins!", [0, 4, 8], "0 1 1"])"));
  // The board array holds the letters X and O while the cells show drawn symbols. The three empty
  // cells add nothing, so the joined text has six characters.
  EXPECT_EQ(run("return [...document.querySelectorAll('.cell')].map(c => c.textContent).join('')"),
            "○✕✕✕○○");
  look("tic_tac_toe.png");
}

// X at 7 completes the row 6-7-8 and also leaves no empty cell, so the win has to be tested before
// the draw. The board is written straight into the page's variable, with '' for the free cell as
// the page expects.
TEST_F(TicTacToe, AMoveThatFillsTheBoardAndCompletesALineWins) {
  run("board = 'OXOXOOX.X'.split('').map(c => c === '.' ? '' : c); return 1");
  click_cell(7);
  EXPECT_EQ(status(), json::parse(R"(["You win! 🎉", [6, 7, 8], "1 0 0"])"));
}

TEST_F(TicTacToe, NewGameCancelsTheComputersPendingMove) {
  click_cell(0);
  run(dom_click("document.getElementById('newGame')") + "return 1");
  // Gives a leftover timer time to fire; if New Game had not cancelled it, an O would now stand on
  // the empty board.
  pump_for(700ms);
  EXPECT_EQ(run("return [board.join(''), turn, document.getElementById('status').textContent]"),
            json::array({"", "X", "Your turn!"}))
      << "the computer moved first on the fresh board";
  click_cell(4);
  ASSERT_TRUE(wait_for_turn());
  // Waits on after the reply, so that a second timer would show up as a second O.
  pump_for(500ms);
  EXPECT_EQ(run("return board.filter(m => m === 'O').length"), 1);
}

// ---- Simon Says -------------------------------------------------------------

class SimonSays : public GameTest {
 protected:
  void SetUp() override { open_game(browser, "simon-says.html"); }
  void start() { run(dom_click("document.getElementById('start')") + "return 1"); }
  // Input opens only after the playback, which takes longer as the sequence grows, hence the
  // generous limit.
  bool wait_for_input() {
    return wait_until([&] { return run("return inputOpen") == true; }, 10s);
  }
  void press(int pad) { run(dom_click("padEls[" + std::to_string(pad) + "]") + "return 1"); }
  // Order of the result: sequence length, level, best, message, then the level and best as
  // displayed. Tests pick entries by index, so new values belong at the end.
  json state() {
    return run(R"(return [sequence.length, level, best,
        document.getElementById('message').textContent,
        document.getElementById('level').textContent + '/' + document.getElementById('best').textContent];)");
  }
};

TEST_F(SimonSays, TheSequenceGrowsByOnePadAndAWrongPressEndsTheGame) {
  EXPECT_EQ(run("return document.getElementById('message').textContent"), "Press Start to begin");
  press(0);
  EXPECT_EQ(run("return [entries.length, sequence.length]"), json::array({0, 0}));

  // The recorder has to be in place before Start, or the first tone would be missed.
  run(seed_random(8) + kRecordTones + "return 1");
  start();
  EXPECT_EQ(state(), json::parse(R"([1, 0, 0, "Watch...", "0/0"])"));
  press(0);
  EXPECT_EQ(run("return entries.length"), 0) << "presses during playback do nothing";
  ASSERT_TRUE(wait_for_input());
  // Exactly one tone is expected, for the one pad in the sequence. This also shows that the press
  // made during playback sounded nothing.
  json tones = run("return window.__tones.map(t => [t.freq, t.dur])");
  EXPECT_EQ(tones, json::array({json::array({run("return PADS[sequence[0]].freq"), 0.3})}));

  json rounds = json::array();
  for (int round = 1; round <= 3; ++round) {
    // Copied before the presses, because finishing the round makes the page add a pad. Afterwards
    // all but the last entry must equal this copy.
    json sequence = run("return sequence");
    for (const auto& pad : sequence) press(pad.get<int>());
    EXPECT_EQ(state()[3], "✅ Correct!");
    ASSERT_TRUE(wait_for_input());
    json grown = run("return sequence");
    ASSERT_EQ(grown.size(), sequence.size() + 1);
    EXPECT_EQ(json(std::vector<json>(grown.begin(), grown.end() - 1)), sequence)
        << "earlier pads stay";
    rounds.push_back(run("return level"));
  }
  EXPECT_EQ(rounds, json::array({1, 2, 3}));
  // Adding 1 modulo 4 gives a pad that differs from the right one whatever the seed chose: 3
  // becomes 0, for example. Three finished rounds leave four pads in the sequence but level 3.
  press((run("return sequence[0]").get<int>() + 1) % 4);
  EXPECT_EQ(state(), json::parse(R"([4, 3, 3, "❌ Wrong! Level: 3", "3/3"])"));
  press(0);
  // Leaves time for a next round to begin by mistake; the state must stay as it was.
  pump_for(1200ms);
  EXPECT_EQ(state(), json::parse(R"([4, 3, 3, "❌ Wrong! Level: 3", "3/3"])"))
      << "only Start goes on";

  start();
  ASSERT_TRUE(wait_for_input());
  press((run("return sequence[0]").get<int>() + 1) % 4);
  // The new game resets the sequence and the level, while the best of 3 survives.
  EXPECT_EQ(state(), json::parse(R"([1, 0, 3, "❌ Wrong! Level: 0", "0/3"])"));
}

TEST_F(SimonSays, StartCancelsThePlaybackAndTheNextRoundOfTheLastGame) {
  start();
  pump_for(300ms);
  start();  // during the playback
  ASSERT_TRUE(wait_for_input());
  for (const auto& pad : run("return sequence")) press(pad.get<int>());
  start();  // while the next round waits
  // The last press completed a round, so a timer to add the second pad was pending when Start was
  // clicked. Had it survived, the length would become 2 within this wait.
  pump_for(1500ms);
  EXPECT_EQ(state()[0], 1) << "the last game's timers grew the new sequence";
  ASSERT_TRUE(wait_for_input());
  // Checked again once input is open, in case a late timer added a pad during the new playback.
  EXPECT_EQ(state()[0], 1);
}

// Audio is broken before Start, so the first playback already runs without it. Reaching length 2
// shows that neither the playback nor the presses depend on sound.
TEST_F(SimonSays, WithoutAudioThePadsStillPlay) {
  run(std::string(kBrokenAudio) + "return 1");
  start();
  ASSERT_TRUE(wait_for_input());
  for (const auto& pad : run("return sequence")) press(pad.get<int>());
  EXPECT_EQ(state()[1], 1);
  ASSERT_TRUE(wait_for_input());
  EXPECT_EQ(state()[0], 2);
}

// ---- 2048 -------------------------------------------------------------------

class Game2048 : public GameTest {
 protected:
  void SetUp() override { open_game(browser, "twenty-forty-eight.html"); }
  // Sets the board (reading order) and draws it.
  void set_board(const char* cells) {
    run(std::string("board = ") + cells +
        "; score = 0; over = false; setMessage(''); draw(); return 1");
  }
  // A real key, once the page has seen it go up.
  void tap(const char* keysym) {
    // The count is taken before the key is sent, so a key handled at once is still noticed by the
    // wait.
    int before = input_counts(browser, kGame).key;
    key_tap(keysym);
    wait_for_input(browser, kGame, &InputCounts::key, before);
  }
};

// The score is the sum of the tiles made by merging: [2,2,4,4] makes 4 and 8, so 12. [2,2,2,2]
// gives 4,4 and not 8, as a merged tile does not merge again. With three equal tiles the pair
// nearest the left edge goes first, and gaps do not stop a merge.
TEST_F(Game2048, ALineSlidesAndMergesOncePerTile) {
  const struct {
    const char* line;
    const char* slid;
    int score;
  } cases[] = {
      {"[2,2,4,4]", "[4,8,0,0]", 12}, {"[2,2,2,2]", "[4,4,0,0]", 8},
      {"[4,4,8,0]", "[8,8,0,0]", 8},  {"[2,0,0,2]", "[4,0,0,0]", 4},
      {"[0,0,0,2]", "[2,0,0,0]", 0},  {"[2,4,8,16]", "[2,4,8,16]", 0},
      {"[0,0,0,0]", "[0,0,0,0]", 0},  {"[8,8,8,0]", "[16,8,0,0]", 16},
      {"[4,0,4,4]", "[8,4,0,0]", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(run(std::string("return slideLine(") + c.line + ")"),
              json({{"line", json::parse(c.slid)}, {"score", c.score}}));
  }
}

TEST_F(Game2048, TheBoardSlidesInEachDirection) {
  // Column 0 reads 2,0,2,2 from the top. Up merges the upper pair and gives 4,2 from the top; down
  // merges the lower pair and gives 4,2 from the bottom, so the pair nearest the wall goes first.
  const char* board = "[2,0,2,4, 0,0,0,0, 2,0,0,0, 2,4,0,0]";
  const struct {
    const char* dir;
    const char* slid;
    int score;
  } cases[] = {
      {"left", "[4,4,0,0, 0,0,0,0, 2,0,0,0, 2,4,0,0]", 4},
      {"right", "[0,0,4,4, 0,0,0,0, 0,0,0,2, 0,0,2,4]", 4},
      {"up", "[4,4,2,4, 2,0,0,0, 0,0,0,0, 0,0,0,0]", 4},
      {"down", "[0,0,0,0, 0,0,0,0, 2,0,0,0, 4,4,2,4]", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    EXPECT_EQ(run(std::string("return slideBoard(") + board + ", '" + c.dir + "')"),
              json({{"board", json::parse(c.slid)}, {"score", c.score}, {"changed", true}}));
  }
  // A slide that moves nothing must report it, since the page has to tell a real move from an idle
  // key.
  EXPECT_EQ(run("return slideBoard([2,4,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,0], 'left').changed"), false);
}

// In the first board cells 3 and 4 both hold 4, but one ends a row and the other begins the next.
// They are not neighbours, so comparing each cell with the following index alone would give a
// wrong true.
TEST_F(Game2048, NoMoveRemainsOnlyOnAFullBoardWithoutEqualNeighbours) {
  const struct {
    const char* board;
    bool can_move;
  } cases[] = {
      {"[2,4,2,4, 4,2,4,2, 2,4,2,4, 4,2,4,2]", false},
      {"[2,4,2,4, 4,2,4,2, 2,4,2,4, 4,2,4,0]", true},
      {"[2,4,2,4, 4,2,4,2, 2,4,2,4, 4,2,2,8]", true},  // a pair in a row
      {"[2,4,2,4, 4,2,4,2, 2,4,2,8, 4,2,4,8]", true},  // a pair in a column
      {"[2,4,2,4, 8,2,4,2, 2,4,2,4, 4,2,4,2]", false},
      {"[2,4,8,16, 16,8,4,2, 2,4,8,16, 16,8,4,2]", false},
      {"[2,4,2,4, 2,8,4,2, 4,2,8,4, 2,4,2,8]", true},  // 2 over 2 in the first column
  };
  for (const auto& c : cases)
    EXPECT_EQ(run(std::string("return canMove(") + c.board + ")"), c.can_move) << c.board;
}

// A sideways swipe counts even at 2 pixels if it is the longer axis, but a vertical one must
// exceed 30: 30 gives null and 31 gives down. On a tie such as 20,20 the sideways rule does not
// apply and the vertical distance is too short.
TEST_F(Game2048, SwipesAreClassifiedByTheirLongerAxis) {
  const struct {
    int dx, dy;
    const char* dir;
  } cases[] = {
      {3, 1, "right"}, {-2, 0, "left"},  {40, -39, "right"}, {-100, 20, "left"},
      {0, 31, "down"}, {5, -31, "up"},   {0, 30, "null"},    {10, -30, "null"},
      {0, 0, "null"},  {20, 20, "null"}, {30, 31, "down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    EXPECT_EQ(
        run("return String(swipeDir(" + std::to_string(c.dx) + ", " + std::to_string(c.dy) + "))"),
        c.dir);
  }
}

TEST_F(Game2048, ArrowKeysSlideAddATileAndEndTheGame) {
  // The keys are real desktop input and go to the focused window, so this has to come first.
  ASSERT_TRUE(focus_window(browser, kGame));
  run(seed_random(6) + "return 1");
  set_board("[2,2,4,4, 0,0,0,0, 0,0,0,0, 0,0,0,0]");
  tap("Left");
  // Three filled cells are the two merged tiles plus the new one. Row 0 still ends in two empty
  // cells, so the seed must place the new tile in another row. A scroll position of 0 shows that
  // the arrow key did not move the page.
  EXPECT_EQ(run(R"(return [board.slice(0, 4), board.filter(v => v).length, score, best,
      document.getElementById('score').textContent, window.scrollY];)"),
            json::parse(R"([[4, 8, 0, 0], 3, 12, 12, "12", 0])"));
  look("twenty_forty_eight.png");
  set_board("[4,8,0,0, 2,0,0,0, 0,0,0,0, 0,0,0,0]");
  json before = run("return board");
  tap("Left");  // nothing can move left
  // An idle key must not add a tile either, so the whole board is compared.
  EXPECT_EQ(run("return [board, score]"), json::array({before, 0}));

  // One move from a full board without a move: the game ends.
  set_board("[0,4,2,4, 4,2,4,2, 2,4,2,4, 4,2,4,2]");
  // This replaces the seeded generator for the rest of the test. The next two boards have a single
  // free cell after the slide, so the place of the new tile is forced as well.
  run("Math.random = () => 0.95; return 1");  // the new tile is a 4
  tap("Left");
  // The row slides to 4,2,4 and the new 4 fills its last cell, next to another 4. The board is
  // full but a merge remains, so the game goes on.
  EXPECT_EQ(run("return [board.slice(0, 4), over, document.getElementById('message').textContent]"),
            json::parse(R"([[4, 2, 4, 4], false, ""])"));
  set_board("[2,4,2,4, 4,2,4,2, 2,4,2,4, 2,4,0,2]");
  tap("Right");
  // The row slides to 0,2,4,2 and the new 4 lands in front. No two neighbours are equal now, so
  // the game ends, with score 0 as nothing merged.
  EXPECT_EQ(run("return [board.slice(12), over, document.getElementById('message').textContent]"),
            json::parse(R"([[4, 2, 4, 2], true, "Game Over! Score: 0"])"));
  set_board("[2,4,2,4, 4,2,4,2, 2,4,2,4, 4,2,4,0]");
  // Set after set_board, which resets over to false.
  run("over = true; return 1");
  tap("Left");
  EXPECT_EQ(run("return board[15]"), 0) << "over: keys do nothing";

  set_board("[1024,1024,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,0]");
  tap("Left");
  EXPECT_EQ(run(R"(return [board[0], document.getElementById('message').textContent, over,
      tileEls[0].style.background, tileEls[0].style.color];)"),
            json::parse(
                R"j([2048, "🎉 You reached 2048!", false, "rgb(251, 191, 36)", "rgb(0, 0, 0)"])j"));
  tap("Down");
  // Index 8 or more means the third or fourth row. The tile normally falls to the bottom, but
  // stops one row higher if the new tile lies below it in the same column.
  EXPECT_GE(run("return board.indexOf(2048)").get<int>(), 8) << "play goes on after 2048";
}

TEST_F(Game2048, TouchSwipesSlideTheBoard) {
  // This web view offers no Touch constructor, so the events carry their
  // touch lists as plain properties, as the page reads them.
  set_board("[0,0,0,2, 0,0,0,0, 0,0,0,0, 0,0,0,0]");
  // Dispatched events run their listeners before dispatchEvent returns, so each swipe can compare
  // the board at once. The returned array is evaluated in order, which means board[0] is read
  // after the first swipe and before the others.
  json out = run(R"(
      const send = (type, list, x, y) => {
        const e = new Event(type, {bubbles: true, cancelable: true});
        e[list] = [{clientX: x, clientY: y}];
        document.body.dispatchEvent(e);
      };
      const swipe = (dx, dy) => {
        const before = board.join();
        send('touchstart', 'touches', 100, 100);
        send('touchend', 'changedTouches', 100 + dx, 100 + dy);
        return board.join() !== before;
      };
      return [swipe(-4, 1), board[0], swipe(0, 25), swipe(1, 60)];)");
  EXPECT_EQ(out, json::parse("[true, 2, false, true]"))
      << "a short swipe left slides, a short one down does nothing, a long one down slides";
}

}  // namespace
}  // namespace kalmora::testing
