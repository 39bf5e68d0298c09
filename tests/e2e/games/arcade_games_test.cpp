// The arcade games, each in a window of its own on its real page: their rules
// driven step by step with a fixed random source and no timers, and real
// pointer and key input for the controls.

#include <gtest/gtest.h>

#include <string>

#include "e2e/games/game_helpers.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

class ArcadeGame : public GamePage {};

// ---- Snake ------------------------------------------------------------------------

// A new game whose steps the test takes itself.
const char* kHoldSnake = "startGame(); stopTimer();";

// Calls step() by hand with the timer stopped, so the keys of one case all arrive between two
// steps, and a reversal is judged against the direction the snake last moved in.
TEST_F(ArcadeGame, SnakeStartsMovingRightAndTakesNoReversal) {
  open("snake.html");
  EXPECT_EQ(run("return document.title"), "Snake");
  EXPECT_EQ(run("startGame(); return [snake, dir, interval, timer !== null]"),
            json::parse(R"([[{"x":10,"y":10},{"x":9,"y":10},{"x":8,"y":10}], {"x":1,"y":0}, 120,
                            true])"));
  // The window is the last stop of a bubbling event, so this listener reads defaultPrevented after
  // handlers on inner elements and the document have run.
  ASSERT_EQ(run(std::string(kHoldSnake) + R"(
      window.seen = [];
      window.addEventListener('keydown', e => seen.push([e.key, e.defaultPrevented]));
      return true;)"),
            true);
  // Keys within one step, then the step's head.
  const struct {
    // All these keys are pressed before a single step. Moving right, Up is accepted and the Left
    // after it is still refused, because the snake has not yet turned.
    std::vector<guint> keys;
    int x, y;
  } cases[] = {
      {{GDK_KEY_Left}, 11, 10},               // the reverse is ignored
      {{GDK_KEY_Up, GDK_KEY_Left}, 11, 9},    // up then left: up, never a reversal
      {{GDK_KEY_Left, GDK_KEY_Down}, 10, 9},  // moving up: left, then down is refused
  };
  // The game is not restarted between cases, so their order matters: the head goes from (10, 10)
  // to (11, 10), (11, 9) and (10, 9), and each case relies on the direction left by the one
  // before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x * 100 + c.y);
    for (guint k : c.keys) press(browser, "game", k);
    EXPECT_EQ(run("step(); return snake[0]"), json({{"x", c.x}, {"y", c.y}}));
  }
  EXPECT_EQ(run("return seen.every(([key, prevented]) => key.startsWith('Arrow') && !prevented)"),
            true)
      << "Snake leaves the arrow keys' default actions alone";
  // The buttons set the direction too.
  click_element(browser, "game", ".pad button:nth-child(3)");  // ↓
  // The last case left the head at (10, 9) moving left. Down is a turn and not a reversal, so one
  // step brings it to (10, 10).
  EXPECT_EQ(run("step(); return snake[0]"), json({{"x", 10}, {"y", 10}}));
}

// Each case sets up a snake by hand and takes one step. Entering the tail's cell ends the game
// although the tail would leave it in that same step, so a step that removed the tail before
// testing for a collision would fail here.
TEST_F(ArcadeGame, SnakeEndsOnWallsOnItselfAndOnTheTailsCell) {
  open("snake.html");
  const struct {
    const char* name;
    const char* snake;
    int dx, dy;
    bool ends;
  } cases[] = {
      {"wall right", "[{x:19,y:5},{x:18,y:5},{x:17,y:5}]", 1, 0, true},
      {"wall top", "[{x:4,y:0},{x:4,y:1},{x:4,y:2}]", 0, -1, true},
      {"wall left", "[{x:0,y:4},{x:1,y:4},{x:2,y:4}]", -1, 0, true},
      {"wall bottom", "[{x:4,y:19},{x:4,y:18},{x:4,y:17}]", 0, 1, true},
      // Moving up, turning right into the cell the tail is leaving.
      {"tail cell", "[{x:5,y:5},{x:5,y:6},{x:6,y:6},{x:6,y:5}]", 1, 0, true},
      {"body", "[{x:5,y:5},{x:5,y:6},{x:6,y:6},{x:6,y:5},{x:6,y:4}]", 1, 0, true},
      {"free cell", "[{x:5,y:5},{x:5,y:6},{x:5,y:7}]", 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The direction is worked out from the first two segments, so that setDirection judges the
    // turn against a heading that fits the body: {5,5} after {5,6} gives (0, -1), up. The food
    // sits at (0, 19), which no case's head enters, so no snake grows.
    json r = run(std::string("startGame(); stopTimer(); score = 3; snake = ") + c.snake +
                 "; dir = {x: snake[0].x - snake[1].x, y: snake[0].y - snake[1].y}; "
                 "food = {x: 0, y: 19}; setDirection(" +
                 std::to_string(c.dx) + ", " + std::to_string(c.dy) + R"();
        const on = step();
        const line = document.getElementById('over');
        return [on, line.classList.contains('hidden'), line.textContent, best];)");
    // A step returns false when it ends the game. The score of 3 set before it must then show up
    // in the visible text and in best. For the free cell, (6, 5), just the return value matters.
    if (c.ends) {
      EXPECT_EQ(r, json::array({false, false, "💀 Game Over! Score: 3", 3}));
    } else {
      EXPECT_EQ(r[0], true);
    }
  }
}

TEST_F(ArcadeGame, SnakeFoodLandsOnFreeCellsAndAFullBoardEndsTheGame) {
  open("snake.html");
  seed_random(browser, "game", 9);
  // The snake covers 19 × 20 = 380 cells and leaves the 20 of column 0. All 200 placements must
  // land there, and more than 10 different cells must turn up, so a placement stuck on the first
  // free cell fails. The seed set above keeps the draws repeatable.
  EXPECT_EQ(run(std::string(kHoldSnake) + R"(
      // A snake over every cell but the first column.
      snake = [];
      for (let y = 0; y < 20; y++) for (let x = 1; x < 20; x++) snake.push({x, y});
      const where = new Set();
      for (let n = 0; n < 200; n++) { const f = placeFood(); where.add(f.x + ',' + f.y); }
      return [[...where].every(k => k.startsWith('0,')), where.size > 10];)"),
            json::array({true, true}));
  // The snake eats the last free cell: no food can be placed.
  json r = run(R"(
      snake = [];
      for (let y = 0; y < 20; y++) {
        const row = [];
        for (let x = 0; x < 20; x++) row.push({x, y});
        snake.push(...(y % 2 ? row.reverse() : row));
      }
      snake.reverse();      // head at (0, 19), the last row walked right to left
      snake.shift();        // leave the head's cell free...
      food = {x: 0, y: 19}; // ...with the food on it
      dir = pending = {x: -1, y: 0};
      score = 398;
      const on = step();
      return [on, food, score, snake.length, timer, best];)");
  // The rows are laid in alternating directions so that neighbouring segments touch. After the
  // shift 399 segments remain with the head at (1, 19), and the step left eats the food: length
  // 400 = 20 × 20, score 398 + 1 = 399. With no cell left, food is null, the step returns false,
  // the timer is cleared and best takes the score.
  EXPECT_EQ(r, json::parse(R"([false, null, 399, 400, null, 399])"));
}

TEST_F(ArcadeGame, SnakeSpeedsUpByTwoMillisecondsPerFoodDownToSixty) {
  open("snake.html");
  // Snake, direction and food are put back before each step, so each step eats exactly one food
  // and the growing body never gets in the way. The food the page places after a bite is
  // overwritten in the next round.
  json r = run(std::string(kHoldSnake) + R"(
      const seen = [];
      for (let n = 0; n < 35; n++) {
        snake = [{x: 10, y: 10}, {x: 9, y: 10}, {x: 8, y: 10}];
        dir = pending = {x: 1, y: 0};
        food = {x: 11, y: 10};
        step();
        seen.push(interval);
      }
      stopTimer();
      return [seen.slice(0, 3), seen[28], seen[29], seen.slice(30), score];)");
  // After food n the interval is 120 - 2n: 118 after the first, 62 after the 29th (seen[28]) and
  // 60 after the 30th. The five after that must stay at 60.
  EXPECT_EQ(r, json::parse(R"([[118, 116, 114], 62, 60, [60, 60, 60, 60, 60], 35])"));
  click_element(browser, "game", "#newBtn");
  EXPECT_EQ(run("return [interval, score, document.getElementById('score').textContent]"),
            json::array({120, 0, "0"}));
}

// ---- Brick Breaker ----------------------------------------------------------------

TEST_F(ArcadeGame, BrickBreakerPaddleFollowsThePointerAndStaysOnTheCanvas) {
  open("brick-breaker.html");
  EXPECT_EQ(run("return document.title"), "Brick Breaker");
  // Pointer positions are given in page coordinates, so the canvas's own offset has to be added to
  // each case's x.
  json rect = run(R"(const r = document.getElementById('c').getBoundingClientRect();
      return [r.left, r.top];)");
  const struct {
    double x;  // from the canvas's left edge
    double paddle;
  } cases[] = {{240, 200}, {100, 60}, {40, 0}, {5, 0}, {440, 400}, {478, 400}};
  // The paddle's left edge is the pointer less 40, held between 0 and 400: 240 gives 200, 5 would
  // give -35 and stops at 0, and 478 would give 438 and stops at 400. The upper limit is the 480
  // pixel canvas less an 80 pixel paddle.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    move_pointer(browser, "game", rect[0].get<double>() + c.x, rect[1].get<double>() + 100);
    EXPECT_EQ(run("return paddleX"), c.paddle);
  }
}

TEST_F(ArcadeGame, BrickBreakerBallRulesFrameByFrame) {
  open("brick-breaker.html");
  // Each case: the ball (and the paddle) before one update, what it gives,
  // and the ball, score and lives after it.
  const struct {
    // The paddle cases fit a rule of 0.08 per pixel between the moved ball and the paddle's
    // centre, added to vx. From 277 the ball moves to 280, 40 from the centre at 240, so vx is 3 +
    // 3.2 = 6.2. From 278 it moves to 281, past the end at 280, and keeps its speed. A brick is
    // worth 10 and turns vy round, so two at once cancel out: vy stays -3 and the score is 20.
    const char* name;
    const char* setup;
    const char* expected;  // [outcome, vx, vy, score, lives]
  } cases[] = {
      {"top wall", "ball = {x: 300, y: 7, vx: 3, vy: -3}", R"([null, 3, 3, 0, 3])"},
      {"upward through the paddle", "paddleX = 200; ball = {x: 240, y: 372, vx: 0, vy: -3}",
       R"([null, 0, -3, 0, 3])"},
      {"paddle centre", "paddleX = 200; ball = {x: 240, y: 362, vx: 0, vy: 3}",
       R"([null, 0, -3, 0, 3])"},
      {"paddle right of centre", "paddleX = 200; ball = {x: 260, y: 362, vx: 0, vy: 3}",
       R"([null, 1.6, -3, 0, 3])"},
      {"paddle end", "paddleX = 200; ball = {x: 277, y: 362, vx: 3, vy: 3}",
       R"([null, 6.2, -3, 0, 3])"},
      {"past the paddle end", "paddleX = 200; ball = {x: 278, y: 362, vx: 3, vy: 3}",
       R"([null, 3, 3, 0, 3])"},
      // Between two bricks of the bottom row: both break, the direction stays.
      {"two bricks", "ball = {x: 66, y: 154, vx: 0, vy: -3}", R"([null, 0, -3, 20, 3])"},
      {"one brick", "ball = {x: 38, y: 154, vx: 0, vy: -3}", R"([null, 0, 3, 10, 3])"},
      {"last life", "lives = 1; ball = {x: 100, y: 396, vx: 0, vy: 3}", R"(["over", 0, 3, 0, 0])"},
      {"no bricks left",
       "bricks.forEach(b => b.live = false); ball = {x: 300, y: 300, vx: 3, vy: -3}",
       R"(["won", 3, -3, 0, 3])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // startGame() gives each case fresh bricks, score and lives. Clearing running and cancelling
    // the pending frame leaves the explicit update() as the one thing that moves the ball. The
    // speed is rounded to three decimals because sums such as 3 + 3.2 need not come out exact in
    // floating point.
    json r = run(std::string("startGame(); running = false; cancelAnimationFrame(loop); ") +
                 c.setup + R"(;
        const out = update();
        return [out, Math.round(ball.vx * 1000) / 1000, ball.vy, score, lives];)");
    EXPECT_EQ(r, json::parse(c.expected));
  }
}

TEST_F(ArcadeGame, BrickBreakerLostBallRestartsFromTheCentreAndKeepsTheBricks) {
  open("brick-breaker.html");
  seed_random(browser, "game", 1);
  // Lives are set back to 3 in each round, so twenty lost balls never end the game and the final
  // count is 2. The set gathers the new ball's vx, and with this seed both directions must turn
  // up. One of the 40 bricks is broken beforehand, and 39 at the end shows that a lost ball does
  // not rebuild them.
  json r = run(R"(startGame(); running = false; cancelAnimationFrame(loop);
      bricks[0].live = false;
      const sides = new Set();
      for (let n = 0; n < 20; n++) {
        lives = 3;
        ball = {x: 100, y: 396, vx: 2, vy: 3};
        update();
        sides.add(ball.vx);
      }
      return [lives, ball.x, ball.y, ball.vy, [...sides].sort(), bricks.filter(b => b.live).length];)");
  EXPECT_EQ(r, json::parse(R"([2, 240, 340, -3, [-3, 3], 39])"));
}

TEST_F(ArcadeGame, BrickBreakerBallPastASideWallTurnsInwardsAndStays) {
  open("brick-breaker.html");
  // Speeds the paddle gave the ball: one frame does not bring it back inside.
  const struct {
    // The ball's radius is 6, so each case starts with its edge already past the wall. In the slow
    // left case x goes from 5.5 to 5.1 and, once turned, back to 5.5, still under 6. Merely
    // flipping the sign whenever the ball is over the edge would turn it outwards again there.
    const char* name;
    double x, vx;
  } cases[] = {{"left", 3, -2.5},
               {"left, slow", 5.5, -0.4},
               {"right", 477, 2.5},
               {"right, slow", 474.5, 0.4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Thirty frames at vy -3 take the ball from y 300 up to 210, away from the paddle, so the
    // walls decide vx. The first twenty frames are left for coming back inside; the last ten must
    // all lie within the canvas.
    json r = run("startGame(); running = false; cancelAnimationFrame(loop); ball = {x: " +
                 std::to_string(c.x) + ", y: 300, vx: " + std::to_string(c.vx) + R"(, vy: -3};
        const xs = [];
        for (let n = 0; n < 30; n++) { update(); xs.push(ball.x); }
        const inside = xs.slice(-10).every(x => x - 6 >= 0 && x + 6 <= 480);
        return [inside, Math.sign(ball.vx)];)");
    EXPECT_EQ(r, json::array({true, c.vx < 0 ? 1 : -1})) << "the ball jitters at the wall";
  }
}

TEST_F(ArcadeGame, BrickBreakerAClickRestartsOnlyAfterTheEnd) {
  open("brick-breaker.html");
  // Keeps a reference to the current brick array. A restart builds a new array, so comparing
  // identity tells whether one happened even when no brick has been broken.
  ASSERT_EQ(run("window.firstBricks = bricks; return running"), true);
  click_element(browser, "game", "#c");
  EXPECT_EQ(run("return bricks === firstBricks"), true) << "a click while running does nothing";
  // This time the page's own frame loop runs on and loses the last ball: at y 396 moving down, it
  // falls out within a few frames. The test therefore has to poll for the end.
  ASSERT_EQ(run("lives = 1; ball = {x: 100, y: 396, vx: 0, vy: 3}; return true"), true);
  ASSERT_TRUE(wait_until([&] { return run("return running") == false; }, 5s));
  look("brick_breaker.png");
  click_element(browser, "game", "#c");
  EXPECT_EQ(run("return [running, score, lives, bricks.filter(b => b.live).length]"),
            json::array({true, 0, 3, 40}));
}

// ---- Flappy Jump ------------------------------------------------------------------

TEST_F(ArcadeGame, FlappyJumpCollisionPredicate) {
  open("flappy-jump.html");
  EXPECT_EQ(run("return document.title"), "Flappy Jump");
  // The y is the bird's centre, with 14 pixels on each side of it. Across, the bird spans 66 to 94
  // around x 80, and a pipe at 16 ends at 66, which makes it 50 wide. Edges that just meet are no
  // hit, so each limit is tried on both sides.
  const struct {
    double pipe_x, y;
    bool hits;
  } cases[] = {
      {60, 200, false},                     // in the gap of a pipe under the bird
      {60, 163, true},                      // the top 149 is above the upper pipe's end at 150
      {60, 164, false},                     // touching it exactly
      {60, 276, false},                     // the bottom 290 touches the lower pipe at 290
      {60, 277, true},   {94, 100, false},  // the pipe starts where the bird ends
      {93.5, 100, true}, {16, 100, false},  // the pipe ends where the bird starts
      {16.5, 100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pipe_x) + ", " + std::to_string(c.y));
    EXPECT_EQ(run("return hitsPipe(" + std::to_string(c.y) + ", {x: " + std::to_string(c.pipe_x) +
                  ", top: 150, bot: 290})"),
              c.hits);
  }
  // The same 14 pixels apply at the canvas edges: 14 - 14 = 0 and 466 + 14 = 480 still count as
  // inside, and a tenth of a pixel further is out.
  EXPECT_EQ(
      run("return [outOfBounds(13.9), outOfBounds(14), outOfBounds(466), outOfBounds(466.1)]"),
      json::array({true, false, false, true}));
}

// Calls frame() 400 times by hand and cancels the request each call makes, so the browser adds no
// frames of its own. Setting v to -G cancels that frame's gravity, and top + 70 is the middle of
// the 140 pixel gap. Pipes come at frames 90, 180, 270 and 360; the first three have passed the
// bird by frame 400, hence four tops and a score of 3. Index 205 is frame 206, as the list counts
// from 0.
TEST_F(ArcadeGame, FlappyJumpPipesComeEveryNinetyFramesAndScoreOnce) {
  open("flappy-jump.html");
  seed_random(browser, "game", 4);
  // The frames run by the test, the bird held in the middle of the gaps.
  json r = run(R"(reset(); cancelAnimationFrame(loop);
      const tops = [], scores = [];
      for (let n = 0; n < 400; n++) {
        bird.y = pipes.length ? pipes[0].top + 70 : 240; bird.v = -G;
        frame(); cancelAnimationFrame(loop);
        if (frames % 90 === 0) tops.push(pipes[pipes.length - 1].top);
        scores.push(score);
      }
      return [playing, tops.length, tops.every(t => t >= 50 && t < 290), new Set(tops).size,
              scores[89], scores.indexOf(1), score];)");
  // The first pipe comes at frame 90 and moves in that frame already, from
  // x 320; its right edge passes the bird's centre (x 80) at frame 206.
  EXPECT_EQ(r, json::parse(R"([true, 4, true, 4, 0, 205, 3])"));
}

TEST_F(ArcadeGame, FlappyJumpSpaceFlapsWithoutScrollingAndTheTopEdgeEndsTheGame) {
  open("flappy-jump.html");
  ASSERT_EQ(run(R"(window.seen = [];
      window.addEventListener('keydown', e => seen.push([e.code, e.defaultPrevented]));
      return playing)"),
            false);
  press(browser, "game", GDK_KEY_space);
  EXPECT_EQ(run("return [playing, seen.pop()]"), json::parse(R"([true, ["Space", true]])"));
  // With its centre at 15 and moving up, the bird crosses the limit of 14 in the next frames of
  // the page's own loop.
  ASSERT_TRUE(run("bird.y = 15; bird.v = -3; return true") == true);
  ASSERT_TRUE(wait_until([&] { return run("return playing") == false; }, 5s))
      << "the top edge ends the game as the floor does";
  EXPECT_EQ(run("return best"), 0);
  look("flappy_jump.png");
  press(browser, "game", GDK_KEY_space);
  EXPECT_EQ(run("return [playing, score, frames > 0]"), json::array({true, 0, true}))
      << "Space on the Game Over cover starts at once";
  // This listener is added after the page's own, so on the same canvas it runs later and reads the
  // speed in the same event, before a frame can add gravity to it.
  ASSERT_TRUE(run(R"(document.getElementById('c').addEventListener('click', () =>
      window.speedAfterClick = bird.v); return true)") == true);
  click_element(browser, "game", "#c");
  EXPECT_EQ(run("return speedAfterClick"), -6.5) << "a click flaps";
}

TEST_F(ArcadeGame, FlappyJumpRestartRightAfterDeathRunsOneFrameLoop) {
  open("flappy-jump.html");
  // Dies in the next animation frame; the restart comes in that same frame,
  // after the game's own frame has asked for its next one.
  ASSERT_EQ(run(R"(flap();
      await new Promise(r => requestAnimationFrame(r));
      bird.y = 1000;
      await new Promise(r => requestAnimationFrame(() => { window.diedFirst = !playing; flap(); r(); }));
      // Counts animation frames next to the game's own, the bird kept in the air.
      const f0 = frames;
      let n = 0;
      await new Promise(r => {
        const count = () => {
          bird.y = 240; bird.v = -G;
          if (++n < 40) requestAnimationFrame(count); else r();
        };
        requestAnimationFrame(count);
      });
      window.ratio = (frames - f0) / n;
      return [diedFirst, playing];)"),
            json::array({true, true}));
  // One loop gives about one game frame for each animation frame counted, a ratio near 1; a second
  // loop left over from before the restart would bring it near 2. The limit of 1.5 leaves room for
  // a frame more or less at either end.
  EXPECT_LT(run("return ratio").get<double>(), 1.5) << "two frame loops run the game";
}

// ---- Whack-a-Mole -----------------------------------------------------------------

TEST_F(ArcadeGame, WhackAMoleMoleTicksCountMissesAndHits) {
  open("whack-a-mole.html");
  EXPECT_EQ(run("return document.title"), "Whack-a-Mole");
  EXPECT_EQ(run("moleTick(); whack(mole); return [mole, score, missed, playing]"),
            json::array({nullptr, 0, 0, false}))
      << "nothing happens before Start";
  seed_random(browser, "game", 2);
  // A sequence of mole ticks ("t") and hits on the raised mole ("h") or on
  // another hole ("o"), with the score and misses after it.
  const struct {
    // A miss is counted when the next tick finds the mole still up, so "t" alone gives 0 and "tt"
    // gives 1. A hit takes the mole down: "tht" has no miss. A wrong hole costs nothing by itself,
    // and in "tot" the miss comes from the second tick. In "thh" the second hit passes null and
    // adds nothing.
    const char* sequence;
    int score, missed;
  } cases[] = {
      {"t", 0, 0},    {"tt", 0, 1}, {"ttt", 0, 2}, {"th", 1, 0},  {"tht", 1, 0},
      {"thtt", 1, 1}, {"to", 0, 0}, {"tot", 0, 1}, {"thh", 1, 0}, {"ththth", 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sequence);
    json r = run(std::string("startGame(); stopTimers(); const seq = '") + c.sequence + R"(';
        for (const s of seq) {
          if (s === 't') moleTick();
          else if (s === 'h') whack(mole);
          else whack((mole + 1) % HOLES);
        }
        return [score, missed, document.getElementById('score').textContent,
                document.getElementById('missed').textContent];)");
    EXPECT_EQ(r,
              json::array({c.score, c.missed, std::to_string(c.score), std::to_string(c.missed)}));
  }
  // Restarting in the middle of a game: no mole, nothing missed.
  EXPECT_EQ(run("moleTick(); moleTick(); startGame(); return [mole, missed, seconds, "
                "document.querySelectorAll('.hole.mole').length]"),
            json::array({nullptr, 0, 30, 0}));
}

TEST_F(ArcadeGame, WhackAMoleHitShowsBrieflyAndLeavesANewMoleInThatHole) {
  open("whack-a-mole.html");
  click_element(browser, "game", "#startBtn");
  // With random fixed at 0.5 each tick picks hole 4, so the next mole is sure to rise in the hole
  // that was just hit.
  ASSERT_EQ(run("stopTimers(); Math.random = () => 0.5; moleTick(); return mole"), 4);
  click_element(browser, "game", ".hole[data-index='4']");
  EXPECT_EQ(run("const h = document.querySelector('.hole[data-index=\"4\"]');"
                "return [score, mole, h.textContent, h.classList.contains('hit')]"),
            json::array({1, nullptr, "💥", true}));
  // A mole rises in the same hole within the 200 ms.
  EXPECT_EQ(run("moleTick(); return [mole, missed]"), json::array({4, 0}));
  // Polls the page's list of holes showing a hit instead of sleeping for 200 ms, so a slow machine
  // delays the test without failing it.
  auto hit_ends = [&] {
    return wait_until([&] { return run("return hits.includes(4)") == false; }, 10s);
  };
  ASSERT_TRUE(hit_ends());
  EXPECT_EQ(run("const h = document.querySelector('.hole[data-index=\"4\"]');"
                "return [h.textContent, h.classList.contains('mole'), mole]"),
            json::array({"🐹", true, 4}))
      << "the end of the hit hid the new mole";
  // Without a new mole the hit clears after 200 ms.
  click_element(browser, "game", ".hole[data-index='4']");
  // The second mole was hit as well, so the score is now 2 and no mole is up. The end of the hit
  // must leave the hole's text empty this time.
  ASSERT_TRUE(hit_ends());
  EXPECT_EQ(run("return document.querySelector('.hole[data-index=\"4\"]').textContent"), "");
  click_element(browser, "game", ".hole[data-index='3']");
  EXPECT_EQ(run("return score"), 2) << "an empty hole counts nothing";
}

TEST_F(ArcadeGame, WhackAMoleEndsAfterThirtySecondsWithItsText) {
  open("whack-a-mole.html");
  click_element(browser, "game", "#startBtn");
  // The real timers are stopped and thirty calls of tick() stand for the thirty seconds. Random
  // 0.1 puts each mole in hole 0. The first is hit, the second is missed when the third rises, and
  // the third is still up at the end: score 1, missed 1.
  json r = run(R"(stopTimers(); Math.random = () => 0.1;
      moleTick(); whack(mole); moleTick(); moleTick();
      for (let s = 0; s < 30; s++) tick();
      return [playing, countdown, moleTimer, document.getElementById('msg').textContent,
              document.getElementById('time').textContent, mole, missed,
              document.querySelectorAll('.hole.mole').length];)");
  EXPECT_EQ(r, json::parse(R"([false, null, null, "🎉 Game Over! Score: 1 | Missed: 1", "0s",
                               0, 1, 1])"))
      << "the last mole stays in view, not counted";
  click_element(browser, "game", ".hole[data-index='0']");
  EXPECT_EQ(run("return score"), 1) << "a mole after the 30 s counts nothing";
}

TEST_F(ArcadeGame, WhackAMoleRunsItsTimersInAFullGame) {
  open("whack-a-mole.html");
  click_element(browser, "game", "#startBtn");
  // The page's timers run by themselves here. The condition needs both of them: the countdown must
  // have lost two seconds and the mole timer must have raised a mole.
  ASSERT_TRUE(wait_until([&] { return run("return seconds <= 28 && mole !== null") == true; }, 5s));
  EXPECT_EQ(run("return document.getElementById('time').textContent.endsWith('s')"), true);
  // Pressing the button during a game starts over, with the full 30 seconds and no mole carried
  // over.
  click_element(browser, "game", "#startBtn");
  EXPECT_EQ(run("return [seconds, mole, missed, playing]"), json::array({30, nullptr, 0, true}));
}

}  // namespace
}  // namespace kalmora::testing
