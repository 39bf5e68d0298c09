#pragma once
// Shared steps of the games tests: a game page in a window of its own, a
// fixed random source, real clicks on page elements, and audio that records
// or fails.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e/desktop/gdk_input.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {

inline const std::string kGame = "game";

// Opens the game page `file` (as "snake.html") in a window `label` of its
// own, large enough for the whole game. It comes after the first tab, so that
// it is stacked above it and takes the pointer.
inline bool open_game(const Browser& b, const std::string& file, const std::string& label = kGame) {
  (void)wait_until([&] { return is_visible(b, "tab-1"); }, 5s);
  shell::WindowSettings settings;
  settings.label = label;
  settings.page = shell::WebviewPage::app("games/" + file);
  settings.inner_size = shell::LogicalSize{900, 820};
  settings.position = shell::LogicalPosition{0, 0};
  bool opened = b.app().build_window(settings) && b.wait_for_load(label);
  if (!opened) ADD_FAILURE() << "the game " << file << " did not open";
  return opened;
}

// Script that makes Math.random a small seeded generator, so draws repeat.
inline std::string seed_random(std::uint32_t seed) {
  return "{ let s = " + std::to_string(seed) + R"( >>> 0;
    Math.random = () => {
      s = (s + 0x6D2B79F5) >>> 0;
      let t = Math.imul(s ^ (s >>> 15), 1 | s);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    }; })";
}

// The same, run in the page of `label`.
inline void seed_random(const Browser& b, const std::string& label, unsigned seed) {
  auto r = b.eval(label, seed_random(seed) + " return true;");
  ASSERT_TRUE(r) << r.error();
}

// Script: an audio context that records every tone in window.__tones as
// {freq, at, dur, gain} instead of sounding it.
inline const char* kRecordTones = R"(
  window.__tones = [];
  window.__clock = 0;
  window.AudioContext = window.webkitAudioContext = class {
    constructor() { this.state = 'running'; this.destination = {}; }
    get currentTime() { return window.__clock; }
    createGain() {
      const g = {points: []};
      g.gain = {setValueAtTime: (v, t) => g.points.push([v, t]),
                exponentialRampToValueAtTime: (v, t) => g.points.push([v, t])};
      g.connect = () => {};
      return g;
    }
    createOscillator() {
      const o = {frequency: {value: 0}, connect: g => { o.g = g; }};
      o.start = t => { o.at = t; };
      o.stop = t => window.__tones.push({freq: o.frequency.value, at: o.at,
                                         dur: +(t - o.at).toFixed(3), gain: o.g.points});
      return o;
    }
  };)";

// Script: no audio at all; making a context throws, as on a machine without
// an audio device.
inline const char* kBrokenAudio = R"(
  window.AudioContext = window.webkitAudioContext = function () {
    throw new Error('no audio device');
  };)";

// A real click on the element, as DOM events in the page.
inline std::string dom_click(const std::string& element_expr) {
  return element_expr +
         ".dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: "
         "window}));";
}

// How many pointer moves, button releases and key releases the page of
// `label` has seen, and where the last move went. The web view hands input to
// the page asynchronously, so a test waits for these before it looks at the
// effect.
struct InputCounts {
  int move = -1, up = -1, key = -1;
  double move_x = -1, move_y = -1;
};

inline InputCounts input_counts(const Browser& b, const std::string& label) {
  json r = page_eval(b, label, R"(
      if (!window.__inputs) {
        window.__inputs = {move: 0, up: 0, key: 0, x: -1, y: -1};
        const count = k => () => window.__inputs[k]++;
        window.addEventListener('mousemove', e => {
          window.__inputs.move++;
          window.__inputs.x = e.clientX;
          window.__inputs.y = e.clientY;
        }, true);
        window.addEventListener('mouseup', count('up'), true);
        window.addEventListener('keyup', count('key'), true);
      }
      return window.__inputs;)");
  if (!r.is_object()) return {};
  return {r["move"].get<int>(), r["up"].get<int>(), r["key"].get<int>(), r["x"].get<double>(),
          r["y"].get<double>()};
}

// Waits until the page's count `field` has passed `before`; a key that goes
// to a frame inside the page never counts, and then the wait gives up after
// a while.
inline void wait_for_input(const Browser& b, const std::string& label, int InputCounts::*field,
                           int before) {
  wait_until([&] { return input_counts(b, label).*field > before; }, 10s);
}

inline void press(const Browser& b, const std::string& label, guint keyval) {
  int before = input_counts(b, label).key;
  press_key_in(label, keyval);
  wait_for_input(b, label, &InputCounts::key, before);
}

inline void click_at(const Browser& b, const std::string& label, double x, double y) {
  int before = input_counts(b, label).up;
  click_in(label, x, y);
  wait_for_input(b, label, &InputCounts::up, before);
}

// Waits for the page to see a move to (x, y) itself: the engine also sends
// moves of its own, to where the pointer last was.
inline void move_pointer(const Browser& b, const std::string& label, double x, double y) {
  (void)input_counts(b, label);  // listening before the move
  move_pointer_in(label, x, y);
  wait_until(
      [&] {
        InputCounts seen = input_counts(b, label);
        return std::abs(seen.move_x - x) < 1 && std::abs(seen.move_y - y) < 1;
      },
      10s);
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
  click_at(b, label, x, y);
}

// A screenshot once the last changes have reached the screen; a page's first
// frames can take a while on a busy machine.
inline void look(const std::string& path) {
  pump_for(3000ms);
  screenshot(path);
}

// A test of one game page, opened in the window "game" by `open`.
class GamePage : public ::testing::Test {
 protected:
  void open(const std::string& file) {
    ASSERT_TRUE(browser.wait_for_load("main"));
    ASSERT_TRUE(open_game(browser, file));
    pump_for(200ms);  // first layout, before real input
  }
  json run(const std::string& body) { return page_eval(browser, kGame, body); }

  Browser browser;
};

// A test with the browser running and a game page to evaluate in.
class GameTest : public ::testing::Test {
 protected:
  json run(const std::string& body) { return page_eval(browser, kGame, body); }
  Browser browser;
};

}  // namespace kalmora::testing
