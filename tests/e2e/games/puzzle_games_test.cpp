// The puzzle games, each in a window of its own on its real page: their logic
// with a fixed random source, and real pointer and key input for the
// controls.

#include <gtest/gtest.h>

#include <string>

#include "e2e/games/game_helpers.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

// Adds nothing to its base: the tests below play different pages, so each one calls `open` itself.
class PuzzleGame : public GamePage {};

// ---- Memory Match -------------------------------------------------------------

// The cards as the player sees them: "?" face down, the emoji otherwise.
const char* kMemoryCards = R"([...document.querySelectorAll('#board .card')].map((el, i) =>
        el.classList.contains('matched') ? 'm' : el.classList.contains('up') ? cards[i].emoji : '?')
)";

TEST_F(PuzzleGame, MemoryMatchDealsEightShuffledPairsFaceDown) {
  open("memory-match.html");
  EXPECT_EQ(run("return document.title"), "Memory Match");
  EXPECT_EQ(run(std::string("return ") + kMemoryCards), json(std::vector<std::string>(16, "?")));
  // A JavaScript expression, spliced into the scripts below, that reads the displayed moves, pairs
  // and time in that order.
  const std::string stats = "[...document.querySelectorAll('.stats b')].map(b => b.textContent)";
  // The clock may have ticked since the load; the display follows it.
  EXPECT_EQ(run("const s = " + stats + "; return [s[0], s[1], s[2] === seconds + 's']"),
            json::array({"0", "0/8", true}));
  // A new game, read before its clock can tick, shows it at nought.
  EXPECT_EQ(run("newGame(); return " + stats), json::array({"0", "0/8", "0s"}));
  seed_random(browser, "game", 7);
  // The sorted deal must equal the sorted emoji list taken twice, which rules out a missing, extra
  // or odd card. With the seed set just before, the comparison of the two deals comes out the same
  // on every run.
  json deals = run(R"(const a = dealCards().map(c => c.emoji), b = dealCards().map(c => c.emoji);
      return [a.slice().sort().join(''), a.join('') === b.join(''), EMOJI.concat(EMOJI).sort().join('')])");
  EXPECT_EQ(deals[0], deals[2]) << "each emoji twice";
  EXPECT_EQ(deals[1], false) << "two deals differ";
  EXPECT_TRUE(wait_until([&] { return run("return seconds") >= 1; }, 3s))
      << "the clock starts with the game";
}

TEST_F(PuzzleGame, MemoryMatchPlayedWithThePointerToTheWinLine) {
  open("memory-match.html");
  // Where each emoji lies, and one card of another emoji for a miss.
  json pairs = run(R"(const at = {};
      cards.forEach((c, i) => (at[c.emoji] = at[c.emoji] || []).push(i)); return Object.values(at);)");
  // Eight groups are needed, as the loop further down plays one match for each.
  ASSERT_EQ(pairs.size(), 8u);
  auto click_card = [&](int i) {
    click_element(browser, "game", "#board .card[data-index='" + std::to_string(i) + "']");
  };

  // One card from each of three groups, so no two of them match.
  int a = pairs[0][0], b = pairs[1][0], c = pairs[2][0];
  click_card(a);
  click_card(a);  // a face-up card counts nothing
  // A move is counted when the second card turns, so one open card leaves the count at 0, however
  // often it is clicked.
  EXPECT_EQ(run("return [moves, faceUp.length]"), json::array({0, 1}));
  click_card(b);
  click_card(c);  // ignored while two unmatched cards are up
  // The miss counts as one move. The third card stays down because the board is locked until the
  // two open cards have turned back.
  EXPECT_EQ(run("return [moves, locked, cards[" + std::to_string(c) + "].state]"),
            json::array({1, true, "down"}));
  look("memory_match.png");
  // The pairs below can only be played once the lock is off; clicks before that would be dropped.
  ASSERT_TRUE(wait_until([&] { return run("return locked") == false; }, 3s));
  EXPECT_EQ(run(std::string("return ") + kMemoryCards), json(std::vector<std::string>(16, "?")))
      << "both turn back after 800 ms";

  // No wait is needed between pairs, since a match does not lock the board the way a miss does.
  for (const auto& p : pairs) {
    click_card(p[0]);
    click_card(p[1]);
  }
  // Nine moves are the one miss plus eight matches. `pairs` in this script is the page's own
  // count, not the list of positions above, and `clock` is null once the game has stopped it.
  EXPECT_EQ(run(R"(return [document.getElementById('win').textContent,
      !document.getElementById('win').classList.contains('hidden'), pairs, clock])"),
            json::array({"🎉 You won in 9 moves!", true, 8, nullptr}));
  EXPECT_EQ(run(std::string("return ") + kMemoryCards), json(std::vector<std::string>(16, "m")));
}

TEST_F(PuzzleGame, MemoryMatchNewGameCancelsTheLastGamesTurnBack) {
  open("memory-match.html");
  // A miss, then New Game before its 800 ms are up, then a first card.
  ASSERT_EQ(run(R"(const a = 0, b = cards.findIndex(c => c.emoji !== cards[0].emoji);
      flipCard(a); flipCard(b);
      document.getElementById('newBtn').click();
      window.first = cards.findIndex(c => c.emoji === cards[0].emoji);
      return flipCard(first);)"),
            true);
  // Longer than the 800 ms of the old turn-back, so it would have fired by now if New Game had
  // left it running.
  pump_for(1200ms);
  // `first` was put on `window` because a `const` of one script is gone by the next. The card must
  // still be up, alone and with the board unlocked.
  EXPECT_EQ(run("return [cards[first].state, faceUp.length, locked]"),
            json::array({"up", 1, false}))
      << "the old turn-back reached into the new game";
  // The new game can still be won.
  ASSERT_EQ(
      run(R"(const second = cards.findIndex((c, i) => i !== first && c.emoji === cards[first].emoji);
      flipCard(second); return pairs)"),
      1);
}

// ---- Sliding Puzzle -----------------------------------------------------------

TEST_F(PuzzleGame, SlidingPuzzleShufflesAreAlwaysSolvable) {
  open("sliding-puzzle.html");
  EXPECT_EQ(run("return document.title"), "Sliding Puzzle");
  // Seeds the page's random source, so the 400 boards tried below are the same on every run.
  seed_random(browser, "game", 11);
  // Checked by a rule of its own: a board is solvable when the parity of its
  // permutation (the blank as 16) equals the parity of the blank's distance
  // from the last cell.
  json r = run(R"(
      const parity = b => {
        const p = b.map(n => n === 0 ? 16 : n), seen = [];
        let swaps = 0;
        for (let i = 0; i < 16; i++) {
          if (seen[i]) continue;
          let len = 0;
          for (let j = i; !seen[j]; j = p[j] - 1) { seen[j] = true; len++; }
          swaps += len - 1;
        }
        return swaps % 2;
      };
      const bad = [], blanks = new Set();
      let fixed = 0;
      for (let n = 0; n < 400; n++) {
        const b = [];
        for (let k = 1; k < 16; k++) b.push(k);
        b.push(0);
        shuffle(b);
        if (!isSolvable(b)) fixed++;
        const out = makeSolvable(b.slice());
        const i = out.indexOf(0), dist = (3 - Math.floor(i / 4)) + (3 - i % 4);
        if (parity(out) !== dist % 2 || out.slice().sort((x, y) => x - y).join() !==
            [...Array(16).keys()].join() || i !== b.indexOf(0)) bad.push(b);
        blanks.add(i);
      }
      return [bad.length, fixed > 0, blanks.has(0) && blanks.has(1)];)");
  // A cycle of n numbers takes n - 1 swaps, which is how the script finds the parity. The solved
  // board with 14 and 15 exchanged has one swap but a blank at distance 0, so it cannot be solved.
  // The second value shows that some shuffles did need the fix-up, and the third that the blank
  // also fell on the first two cells, where the swap has to go round it. A board also counts as
  // bad if its blank moved or its numbers changed.
  EXPECT_EQ(r, json::array({0, true, true}));
}

TEST_F(PuzzleGame, SlidingPuzzleFixUpSwapsTheFirstTwoNumberedTiles) {
  open("sliding-puzzle.html");
  // One swap of two numbered tiles flips the parity of the permutation and leaves the blank where
  // it is, so it turns an unsolvable board into a solvable one. The last row is solvable although
  // 12 is out of place: one swap, and a blank one step from its corner.
  const struct {
    const char* board;
    const char* fixed;
  } cases[] = {
      // Solved but for 14 and 15: unsolvable.
      {"[1,2,3,4,5,6,7,8,9,10,11,12,13,15,14,0]", "[2,1,3,4,5,6,7,8,9,10,11,12,13,15,14,0]"},
      // The blank first, then second: it stays, the numbered tiles swap.
      {"[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]", "[0,2,1,3,4,5,6,7,8,9,10,11,12,13,14,15]"},
      {"[1,0,2,3,4,5,6,7,8,9,10,11,12,13,14,15]", "[2,0,1,3,4,5,6,7,8,9,10,11,12,13,14,15]"},
      // Already solvable: unchanged.
      {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0]", "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,0]"},
      {"[1,2,3,4,5,6,7,8,9,10,11,0,13,14,15,12]", "[1,2,3,4,5,6,7,8,9,10,11,0,13,14,15,12]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.board);
    EXPECT_EQ(run(std::string("return makeSolvable(") + c.board + ")"), json::parse(c.fixed));
  }
}

TEST_F(PuzzleGame, SlidingPuzzleSlidesOnlyTilesThatShareASideWithTheBlank) {
  open("sliding-puzzle.html");
  // Positions count from 0, four to a row. A blank at 5 sits in the second row and column, so its
  // neighbours are 1, 4, 6 and 9. Pairs such as 4 and 3 or 7 and 8 are next to each other in the
  // array but lie in different rows, the case a plain test for a difference of 1 would let
  // through.
  const struct {
    int blank, tile;
    bool slides;
  } cases[] = {
      {5, 4, true},   {5, 6, true},   {5, 1, true},    {5, 9, true},
      {5, 0, false},  {5, 10, false}, {5, 7, false},   {4, 3, false},  // 3 ends the row above 4
      {3, 4, false},  {7, 8, false},  {0, 1, true},    {0, 4, true},
      {15, 14, true}, {15, 11, true}, {15, 10, false}, {12, 11, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tile) + " next to the blank at " + std::to_string(c.blank));
    // Numbers the cells 1 to 16 and then puts 0 at the blank. The result need not be a board that
    // can occur in play, as only the positions matter here. `blank` is set along with `board`
    // because the page keeps it separately.
    json r = run("const b = [...Array(16).keys()].map(i => i + 1); b[" + std::to_string(c.blank) +
                 "] = 0; board = b; blank = " + std::to_string(c.blank) + R"(;
        moves = 0; playing = true; render();
        const slid = clickTile()" +
                 std::to_string(c.tile) + ");" + R"(return [slid, moves, blank];)");
    // After a slide the blank lies where the tile was and one move is counted; after a refusal
    // both stay as they were.
    EXPECT_EQ(r, json::array({c.slides, c.slides ? 1 : 0, c.slides ? c.tile : c.blank}));
  }
}

TEST_F(PuzzleGame, SlidingPuzzleLastSlideByPointerSolvesIt) {
  open("sliding-puzzle.html");
  ASSERT_EQ(run(R"(board = [1,2,3,4,5,6,7,8,9,10,11,12,13,14,0,15]; blank = 14; render();
      return getComputedStyle(document.querySelector('.tile[data-index="0"]')).color)"),
            "rgb(34, 197, 94)")
      << "a tile on its home cell is green";
  // The 15 lies in the last cell with the blank to its left, so this one slide completes the
  // board.
  click_element(browser, "game", ".tile[data-index='15']");
  // The solve has to do several things at once: count the move, end play, stop the clock and show
  // the solved line. The tile now in cell 14 is home and turns green.
  EXPECT_EQ(run(R"(return [moves, playing, clock,
      document.getElementById('solved').classList.contains('hidden'),
      getComputedStyle(document.querySelector('.tile[data-index="14"]')).color])"),
            json::array({1, false, nullptr, false, "rgb(34, 197, 94)"}));
  // This tile is next to the blank and would slide if play were still on, so an unchanged count
  // can only come from the game being over.
  click_element(browser, "game", ".tile[data-index='14']");
  EXPECT_EQ(run("return moves"), 1) << "clicks after the solve are ignored";
  // The same page is used again: Shuffle has to bring it back from the solved state to a running
  // game with a solvable board.
  click_element(browser, "game", "#shuffleBtn");
  EXPECT_EQ(run(R"(return [moves, playing, isSolvable(board),
      document.getElementById('solved').classList.contains('hidden')])"),
            json::array({0, true, true, true}));
}

// ---- Color Sort -----------------------------------------------------------------

TEST_F(PuzzleGame, ColorSortDealsFourOfEachColourIntoFiveTubes) {
  open("color-sort.html");
  EXPECT_EQ(run("return document.title"), "Color Sort");
  seed_random(browser, "game", 3);
  // Counts the balls by colour over all tubes. The colours found must be the page's own list, so
  // none is missing and none is foreign, and the deal must not be sorted already.
  json r = run(R"(const t = dealTubes(), count = {};
      t.flat().forEach(c => count[c] = (count[c] || 0) + 1);
      return [t.map(x => x.length), Object.values(count), Object.keys(count).sort().join() ===
              COLORS.slice().sort().join(), isSorted(t)];)");
  // Five full tubes of four and two empty ones at the end, which give the player room to move.
  EXPECT_EQ(r, json::array({json::array({4, 4, 4, 4, 4, 0, 0}), json::array({4, 4, 4, 4, 4}), true,
                            false}));
}

TEST_F(PuzzleGame, ColorSortMovesOneTopBallWhereTheRulesAllow) {
  open("color-sort.html");
  // Tubes as letters, bottom first: r(ed), b(lue), g(reen), a(mber), v(iolet).
  const std::string setup = R"(
      const name = {r: COLORS[0], b: COLORS[1], g: COLORS[2], a: COLORS[3], v: COLORS[4]};
      const letter = Object.fromEntries(Object.entries(name).map(([k, v]) => [v, k]));
      window.show = () => tubes.map(t => t.map(c => letter[c]).join(''));
      tubes = ['rrbb', 'b', '', 'rgav', 'g', 'gg', 'v'].map(s => [...s].map(c => name[c]));
      moves = 0; selected = null; render(); return true;)";
  // A tube holds four balls and the last letter is the top one. Tube 0, "rrbb", therefore offers a
  // blue, which may go onto another blue or into an empty tube, but not onto the green or into the
  // full tube 3.
  const struct {
    int from, to;
    bool moved;
    const char* after1;  // tube `from` afterwards
    const char* after2;  // tube `to` afterwards
  } cases[] = {
      {0, 1, true, "rrb", "bb"},      // same colour on top; only one ball moves
      {0, 2, true, "rrb", "b"},       // onto an empty tube
      {0, 3, false, "rrbb", "rgav"},  // onto a full tube
      {0, 4, false, "rrbb", "g"},     // onto another colour
      {0, 0, false, "rrbb", "rrbb"},  // the same tube: the selection clears
      {4, 5, true, "", "ggg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    // Lays the tubes out afresh for each case, because a move that succeeds changes them for the
    // next.
    ASSERT_EQ(run(setup), true);
    // `sel` is read between the two clicks, to show that the first one selected the tube. The
    // second click must clear the selection whether or not a ball moved.
    json r = run("clickTube(" + std::to_string(c.from) + "); const sel = selected; clickTube(" +
                 std::to_string(c.to) + "); const s = show(); return [s[" + std::to_string(c.from) +
                 "], s[" + std::to_string(c.to) + "], moves, sel, selected]");
    EXPECT_EQ(r, json::array({c.after1, c.after2, c.moved ? 1 : 0, c.from, nullptr}));
  }
  // Resets once more, so that tube 2 is certain to be empty for the click below.
  ASSERT_EQ(run(setup), true);
  EXPECT_EQ(run("clickTube(2); return selected"), nullptr) << "an empty tube is not selected";
}

TEST_F(PuzzleGame, ColorSortWinsWhateverTubesEndEmptyAndStaysPlayable) {
  open("color-sort.html");
  // Each layout is one move from the win. They differ in which tubes end empty, so a check that
  // looked at fixed positions would fail one of them.
  const char* layouts[] = {
      // The last red goes onto the reds in tube 5; tubes 0 and 6 end empty.
      R"(['r', 'bbbb', 'gggg', 'aaaa', 'vvvv', 'rrr', ''])",
      // The last red goes onto tube 0; tubes 5 and 6 end empty, the first was.
      R"(['rrr', 'bbbb', 'gggg', 'aaaa', 'vvvv', 'r', ''])",
  };
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    // `newGame` comes first to hide the line won in the previous layout and set the moves back to
    // 0; only then are the tubes replaced.
    ASSERT_EQ(run(std::string("newGame(); tubes = ") + layout + R"(.map(s => [...s].map(c =>
        ({r: COLORS[0], b: COLORS[1], g: COLORS[2], a: COLORS[3], v: COLORS[4]})[c]));
        render(); return true;)"),
              true);
    // The closing quote in the prefix matters: it matches a first tube of a single red and not one
    // that begins 'rrr'. The single red is the ball to move, so this decides the direction of the
    // two clicks.
    bool first_is_single = std::string(layout).starts_with("['r'");
    click_element(browser, "game",
                  std::string(".tube[data-index='") + (first_is_single ? "0" : "5") + "']");
    click_element(browser, "game",
                  std::string(".tube[data-index='") + (first_is_single ? "5" : "0") + "']");
    EXPECT_EQ(
        run("return [moves, !document.getElementById('sorted').classList.contains('hidden')]"),
        json::array({1, true}));
  }
  // Still playable, and the line stays until the next start.
  click_element(browser, "game", ".tube[data-index='1']");
  // Tube 6 is empty in both layouts, so it can take the blue ball.
  click_element(browser, "game", ".tube[data-index='6']");
  // The move breaks up a sorted tube, yet the line stays: it records the win and is not worked out
  // again from the tubes.
  EXPECT_EQ(run("return [moves, tubes[6].length, "
                "!document.getElementById('sorted').classList.contains('hidden')]"),
            json::array({2, 1, true}));
  click_element(browser, "game", "#newBtn");
  EXPECT_EQ(run("return document.getElementById('sorted').classList.contains('hidden')"), true);
}

// ---- Maze Runner --------------------------------------------------------------

TEST_F(PuzzleGame, MazeRunnerMazesAreTreesWithWallsAroundThem) {
  open("maze-runner.html");
  EXPECT_EQ(run("return document.title"), "Maze Runner");
  seed_random(browser, "game", 5);
  // The maze fills a 20 by 20 grid with cells at odd coordinates from 1 to 17, which makes 9 * 9 =
  // 81. A tree joins them with 80 passages, 161 open squares in all. Joins are counted only to the
  // right and downwards, so each counts once. Full reach together with one join fewer than squares
  // means there is no loop. The search stays inside the grid because the border is wall.
  json faults = run(R"(
      const faults = [];
      const first = JSON.stringify(generateMaze());
      let differs = false;
      for (let n = 0; n < 300; n++) {
        const m = generateMaze();
        if (JSON.stringify(m) !== first) differs = true;
        let open = 0, edges = 0;
        for (let y = 0; y < 20; y++) for (let x = 0; x < 20; x++) {
          const border = x === 0 || y === 0 || x >= 18 || y >= 18;
          if (border && m[y][x] !== WALL) faults.push('border open at ' + x + ',' + y);
          if (x % 2 && y % 2 && !border && m[y][x] !== OPEN) faults.push('cell shut at ' + x + ',' + y);
          if (!(x % 2) && !(y % 2) && m[y][x] === OPEN) faults.push('corner open at ' + x + ',' + y);
          if (m[y][x] !== OPEN) continue;
          open++;
          if (m[y][x + 1] === OPEN) edges++;
          if (m[y + 1] && m[y + 1][x] === OPEN) edges++;
        }
        // Every open cell reachable from the start.
        const seen = new Set(['1,1']), todo = [[1, 1]];
        while (todo.length) {
          const [x, y] = todo.pop();
          for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
            const k = (x + dx) + ',' + (y + dy);
            if (m[y + dy][x + dx] === OPEN && !seen.has(k)) { seen.add(k); todo.push([x + dx, y + dy]); }
          }
        }
        if (seen.size !== open) faults.push('unreachable cells');
        if (edges !== open - 1) faults.push('not a tree: ' + open + ' cells, ' + edges + ' joins');
        if (open !== 161) faults.push(open + ' open cells');
        if (faults.length) break;
      }
      return [faults, differs];)");
  // The second value guards against a generator that gives the same maze each time, which would
  // pass the other checks.
  EXPECT_EQ(faults, json::array({json::array(), true}));
}

TEST_F(PuzzleGame, MazeRunnerArrowKeysMoveWithoutScrollingAndWallsCostNothing) {
  open("maze-runner.html");
  // A known maze: a corridor along row 1, and the start's only other way shut.
  ASSERT_EQ(run(R"(stopClock(); maze = maze.map(row => row.map(() => WALL));
      for (let x = 1; x < 18; x++) maze[1][x] = OPEN;
      for (let y = 1; y < 18; y++) maze[y][17] = OPEN;
      player = {x: 1, y: 1}; moves = 0; draw();
      window.prevented = [];
      window.addEventListener('keydown', e => prevented.push([e.key, e.defaultPrevented]));
      return true;)"),
            true);
  // From the corner at 1,1 only the way right is open, so the first three keys hit walls and cost
  // no move. Then two steps right and one left give x = 2 after 3 moves, as a step back counts
  // like any other.
  const struct {
    guint key;
    const char* name;
    int x, y, moves;
  } steps[] = {
      {GDK_KEY_Up, "ArrowUp", 1, 1, 0},       {GDK_KEY_Left, "ArrowLeft", 1, 1, 0},
      {GDK_KEY_Down, "ArrowDown", 1, 1, 0},   {GDK_KEY_Right, "ArrowRight", 2, 1, 1},
      {GDK_KEY_Right, "ArrowRight", 3, 1, 2}, {GDK_KEY_Left, "ArrowLeft", 2, 1, 3},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    press(browser, "game", s.key);
    // The listener added above notes whether the page had prevented the key's default action,
    // which for arrows is scrolling. That must hold for the blocked keys too. `pop` takes the
    // latest entry, so each step checks its own key.
    EXPECT_EQ(run("return [player.x, player.y, moves, prevented.pop()]"),
              json::array({s.x, s.y, s.moves, json::array({s.name, true})}));
  }
  // The buttons on the page move the player by the same rules as the keys: from x = 2 to 3, as the
  // fourth move.
  click_element(browser, "game", ".pad button:nth-child(4)");  // →
  EXPECT_EQ(run("return [player.x, moves]"), json::array({3, 4}));
  EXPECT_EQ(run("return document.getElementById('moves').textContent"), "4");
}

TEST_F(PuzzleGame, MazeRunnerEveryArrivalAtTheExitRaisesTheLevel) {
  open("maze-runner.html");
  // Next to the exit on an open cell of the generated maze.
  json next = run(R"(const n = [[17, 16], [16, 17]].find(([x, y]) => maze[y][x] === OPEN);
      player = {x: n[0], y: n[1]}; draw(); return n;)");
  // The exit at 17,17 can be entered only from above or from the left, since the other two sides
  // are border. If neither square were open, `find` would give undefined and the script would
  // fail.
  ASSERT_TRUE(next.is_array()) << next;
  // Which neighbour is open depends on the generated maze, so the keys for stepping in and back
  // out are chosen from it.
  bool from_above = next[0] == 17;
  guint in = from_above ? GDK_KEY_Down : GDK_KEY_Right;
  guint out = from_above ? GDK_KEY_Up : GDK_KEY_Left;

  // Steps onto the exit. The level rises and the clock stops, but the maze stays on the screen.
  press(browser, "game", in);
  look("maze_runner.png");
  EXPECT_EQ(run("return [player, level, clock, document.getElementById('level').textContent]"),
            json::parse(R"([{"x": 17, "y": 17}, 2, null, "1"])"))
      << "the shown level waits for the next maze";
  // Moves go on; a second arrival counts again.
  press(browser, "game", out);
  press(browser, "game", in);
  // Three moves: in, out and in again. Both arrivals raised the level, from 1 to 3, without a new
  // maze between them.
  EXPECT_EQ(run("return [level, moves]"), json::array({3, 3}));
  click_element(browser, "game", "#newBtn");
  // The new maze keeps the level reached and only now shows it, while moves, position and clock
  // start afresh.
  EXPECT_EQ(run(R"(return [level, moves, player, document.getElementById('level').textContent,
      clock !== null])"),
            json::parse(R"([3, 0, {"x": 1, "y": 1}, "3", true])"));
}

}  // namespace
}  // namespace kalmora::testing
