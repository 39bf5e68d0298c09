// The creative games: Pixel Art painted with a real pointer, and Music Maker
// with its tones recorded by a stand-in audio context, or with no audio at all.

#include <gtest/gtest.h>

#include <string>

#include "e2e/desktop/real_input.h"
#include "e2e/games/game_helpers.h"

namespace kalmora::testing {
namespace {

// ---- Pixel Art --------------------------------------------------------------

class PixelArt : public GameTest {
 protected:
  void SetUp() override { open_game(browser, "pixel-art.html"); }
  // Cells are numbered from 0 as in the page's array, while nth-child counts from 1. A missing
  // cell is recorded as a failure and the default point is returned, since a fatal gtest assertion
  // cannot be used in a function that returns a value.
  ScreenPoint cell(int i) {
    auto p = element_point(browser, kGame, "#grid .cell:nth-child(" + std::to_string(i + 1) + ")");
    EXPECT_TRUE(p) << "cell " << i;
    return p.value_or(ScreenPoint{});
  }
  // The cells not empty, as {index: colour}.
  json painted() {
    return run(
        "const out = {}; cells.forEach((c, i) => { if (c !== EMPTY) out[i] = c; }); return out;");
  }
};

TEST_F(PixelArt, ADragPaintsUntilTheButtonIsReleasedEvenAcrossTheGridsEdge) {
  ASSERT_TRUE(focus_window(browser, kGame));
  auto swatch = element_point(browser, kGame, "#palette .swatch:nth-child(3)");
  ASSERT_TRUE(swatch);
  click_at(*swatch);
  EXPECT_EQ(run("return [current, [...document.querySelectorAll('.swatch.on')].length]"),
            json::array({"#22c55e", 1}));

  pointer_to(cell(0));
  pointer_button(true);
  // Each cell is entered with the button held, which is what paints it. The pointer then leaves
  // the grid and comes back at cell 18, still drawing.
  for (int i : {1, 2}) pointer_to(cell(i));
  auto below = element_point(browser, kGame, "#grid", 0, 200);  // off the grid
  ASSERT_TRUE(below);
  pointer_to(*below);
  pointer_to(cell(18));
  pointer_button(false);
  pointer_to(cell(19));  // the pen is up
  const std::string g = "#22c55e";
  EXPECT_EQ(painted(), json({{"0", g}, {"1", g}, {"2", g}, {"18", g}}));
  // The browser reports a hex colour as rgb(): #22c55e is 34, 197, 94.
  EXPECT_EQ(run("return [drawing, cellEls[18].style.background]"),
            json::array({false, "rgb(34, 197, 94)"}));
  look("pixel_art.png");
}

TEST_F(PixelArt, AReleaseThePageNeverSawLiftsThePen) {
  // The button came up outside the page: the next cell entered reports no
  // button held.
  json out = run(R"(
      const ev = (i, type, buttons) => cellEls[i].dispatchEvent(
          new MouseEvent(type, {bubbles: type !== 'mouseenter', cancelable: true, buttons, button: 0}));
      ev(5, 'mousedown', 1);
      ev(6, 'mouseenter', 1);
      ev(7, 'mouseenter', 0);
      const pen = drawing;
      ev(8, 'mouseenter', 1);
      return [cells.slice(5, 9).map(c => c !== EMPTY), pen];)");
  // Cell 5 is painted by the press and cell 6 by entering with the button held. Entering 7 with
  // buttons 0 lifts the pen without painting. Cell 8 reports a held button again, but without a
  // new mousedown nothing is painted.
  EXPECT_EQ(out, json::parse("[[true, true, false, false], false]"));
}

TEST_F(PixelArt, ToolsActOnTheWholeGrid) {
  const struct {
    const char* steps;
    const char* expect;  // evaluated after the steps
  } cases[] = {
      {"pickColor(3); fillAll();", "cells.every(c => c === '#3b82f6')"},
      {"pickColor(3); fillAll(); clearAll();", "cells.every(c => c === EMPTY)"},
      {"pickColor(1); fillAll(); eraser(); fillAll();",
       "cells.every(c => c === EMPTY) && !document.querySelector('.swatch.on')"},
      {"eraser(); pickColor(4);",
       "current === '#6c5ce7' && document.querySelectorAll('.swatch.on').length === 1 && "
       "document.querySelectorAll('.swatch')[4].classList.contains('on')"},
      {"randomize();",
       "cells.every(c => colors.includes(c)) && new Set(cells).size === 16 && "
       "cellEls.every((e, i) => e.style.background !== '')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    // Here seed_random gives script text, placed in front of the steps. Clearing the grid and
    // picking colour 0 keeps one case from leaking into the next. The seed also matters to the
    // randomize case, which expects all 16 colours to appear.
    EXPECT_EQ(run(seed_random(4) + "clearAll(); pickColor(0);" + c.steps + "return " + c.expect),
              true);
  }
}

// ---- Music Maker ------------------------------------------------------------

class MusicMaker : public GameTest {
 protected:
  // The tone recorder goes in before a test makes its first sound. The $ shorthand is defined here
  // because the tests' own scripts use it.
  void SetUp() override {
    open_game(browser, "music-maker.html");
    run(std::string(kRecordTones) + "window.$ = id => document.getElementById(id); return 1");
  }
  // Takes the tones out as it reads them, so each call gives just those since the last call.
  json tones() { return run("const t = window.__tones; window.__tones = []; return t;"); }
  // Gives the script expression for the cell, not the cell itself, so it can be pasted into longer
  // scripts.
  std::string cell(int r, int c) {
    return "cellEls[" + std::to_string(r) + "][" + std::to_string(c) + "]";
  }
};

TEST_F(MusicMaker, ACellSoundsWhenItTurnsOnAndNotWhenItTurnsOff) {
  // Rows count down from C5, so row 2 is A4, 440 Hz.
  run(dom_click(cell(2, 5)) + "return 1");
  EXPECT_EQ(tones(), json::parse(R"([{"freq": 440, "at": 0, "dur": 0.1,
                                      "gain": [[0.15, 0], [0.001, 0.1]]}])"));
  EXPECT_EQ(run("return [grid[2][5], " + cell(2, 5) + ".style.background]"),
            json::array({true, "rgb(245, 158, 11)"}));
  run(dom_click(cell(2, 5)) + "return 1");
  EXPECT_EQ(tones(), json::array());
  EXPECT_EQ(run("return [grid[2][5], " + cell(2, 5) + ".style.background]"),
            json::array({false, ""}));
}

TEST_F(MusicMaker, TheDemosWriteTheirMelodies) {
  // Row per column, from the first column; rows count down from C5.
  const struct {
    const char* button;
    const char* columns;
  } cases[] = {
      {"demo1", "[[7],[6],[5],[4],[3],[2],[5],[4],[7],[6],[5],[4],[3],[2],[5],[4]]"},
      {"demo2", "[[3,7],[1],[5],[],[3,7],[1],[5],[],[3,7],[1],[5],[],[3,7],[1],[5],[]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // randomize() fills the grid first, so a demo that failed to clear old notes would show extra
    // rows in its columns.
    EXPECT_EQ(
        run(std::string("randomize();") + dom_click("$('" + std::string(c.button) + "')") + R"(
        return [...Array(COLS).keys()].map(col => [...Array(ROWS).keys()].filter(r => grid[r][col]));)"),
        json::parse(c.columns));
  }
}

TEST_F(MusicMaker, PlaySoundsTheFirstColumnAtOnceAndLoopsUntilStopped) {
  run(dom_click("$('demo2')") + dom_click("$('play')") + "return 1");
  json first = tones();
  ASSERT_EQ(first.size(), 2u) << first;
  EXPECT_EQ(first[0]["freq"], 392) << "G4 and C4 together, the first column at once";
  EXPECT_EQ(first[1]["freq"], 261.63);
  EXPECT_EQ(first[0]["at"], first[1]["at"]);
  EXPECT_EQ(first[0]["dur"], 0.15);
  // col is already the next column to play, 1, while the beat marked "1" and the eight glowing
  // cells belong to the column now sounding.
  EXPECT_EQ(run(R"(return [$('play').textContent, col,
      [...document.querySelectorAll('.beat.now')].map(b => b.textContent),
      document.querySelectorAll('.cell.glow').length];)"),
            json::parse(R"(["⏹ Stop", 1, ["1"], 8])"));
  // 160 BPM: a step every 375 ms, wrapping after the sixteenth column.
  ASSERT_TRUE(wait_until([&] { return run("return col") == 3; }, 3s));
  // At col 3, columns 1 and 2 have sounded one note each. Column 3 of this demo is empty, so a
  // step that slips in before the read adds no tone.
  EXPECT_EQ(tones().size(), 2u) << "B4, then E4";
  look("music_maker.png");
  // Jumping to the last column tests the wrap to 0 without waiting for the steps in between.
  run("col = 15; return 1");
  ASSERT_TRUE(wait_until([&] { return run("return col") == 0; }, 3s));
  run(dom_click("$('clear')") + "return 1");
  ASSERT_TRUE(wait_until([&] { return run("return col") == 2; }, 3s)) << "playback goes on";
  run(dom_click("$('play')") + "return 1");
  // 500 ms is longer than one 375 ms step, so a timer that survived the stop would have moved col
  // on from 2.
  pump_for(500ms);
  EXPECT_EQ(run(R"(return [$('play').textContent, playing, col,
      document.querySelectorAll('.beat.now, .cell.glow').length];)"),
            json::parse(R"(["▶ Play", false, 2, 0])"));
}

TEST_F(MusicMaker, WithoutAudioTheMelodyStillPlays) {
  run(std::string(kBrokenAudio) + "return 1");
  run(dom_click(cell(0, 0)) + dom_click("$('play')") + "return 1");
  // The cell is on and col has reached 1, so neither the click nor the first step was cut short by
  // the failing audio. The wait for column 3 then shows that the timer keeps stepping too.
  EXPECT_EQ(run("return [grid[0][0], playing, col, $('play').textContent]"),
            json::array({true, true, 1, "⏹ Stop"}));
  ASSERT_TRUE(wait_until([&] { return run("return col") == 3; }, 3s));
}

}  // namespace
}  // namespace kalmora::testing
