#pragma once
// Shared steps of the game page tests: a game in a window of its own, a
// repeatable random source, and audio that records or fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/e2e/page_helpers.h"

namespace kalmora::testing {

inline const std::string kGame = "game";

// Opens games/`file` in a plain window `label`, as a page on its own, large
// enough to show the whole game. It comes after the first tab, so that it is
// stacked above it and takes the pointer.
inline void open_game(const Browser& b, const std::string& file, const std::string& label = kGame) {
  (void)wait_until([&] { return is_visible(b, "tab-1"); }, 5s);
  shell::WindowSettings settings;
  settings.label = label;
  settings.page = shell::WebviewPage::app("games/" + file);
  settings.inner_size = shell::LogicalSize{760, 820};
  ASSERT_TRUE(b.app().build_window(settings) && b.wait_for_load(label)) << file;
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

// A screenshot once the last changes have reached the screen; a page's first
// frames can take a while on a busy machine.
inline void look(const std::string& path) {
  pump_for(3000ms);
  screenshot(path);
}

// A test with the browser running and a game page to evaluate in.
class GameTest : public ::testing::Test {
 protected:
  json run(const std::string& body) { return page_eval(browser, kGame, body); }
  Browser browser;
};

}  // namespace kalmora::testing
