// Text as the user sees it: an outside page in Chinese, Japanese or Korean
// draws its characters, not empty boxes, and the chrome menu's emoji keep
// their colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "e2e/desktop/screen_area.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/tabs/outside_tab.h"

namespace kalmora::testing {
namespace {

// Cells of one character each, black on white, in a row 100 px apart. The
// first holds an unassigned code point, which no font draws: what a missing
// glyph looks like.
constexpr const char* kCjkPage = R"html(<!doctype html><meta charset="utf-8"><title>CJK</title>
<body style="margin:0;background:#fff;color:#000;font:64px sans-serif">
<p style="position:absolute;left:20px;top:120px;margin:0;font-size:24px" lang="zh-CN">中文网页 · 日本語のページ · 한국어 웹 페이지</p>
<script>
  const cells = [['und', '\u0378'], ['zh-CN', '中'], ['zh-CN', '文'], ['ja', 'あ'], ['ja', '語'],
                 ['ko', '한'], ['ko', '국']];
  cells.forEach(([lang, text], i) => {
    const cell = document.createElement('div');
    cell.lang = lang;
    cell.textContent = text;
    cell.style.cssText = `position:absolute;left:${20 + i * 100}px;top:20px;width:80px;height:80px;` +
                         'line-height:80px;text-align:center';
    document.body.appendChild(cell);
  });
</script>)html";

TEST(Glyphs, AnOutsidePageInChineseJapaneseAndKoreanDrawsItsCharacters) {
  LoopbackServer server;
  Browser browser;
  auto tab = open_outside_page(browser, server, "/cjk.html", kCjkPage);
  ASSERT_TRUE(tab);
  auto cell = [&](int i) { return screen_area(tab->x + 20 + i * 100, tab->y + 20, 80, 80); };
  auto ink = [](const ScreenArea& a) {
    int dark = 0;
    for (unsigned p : a.pixels) dark += colour_distance(p, 0xffffffu) > 128;
    return dark;
  };
  // Once the page is on screen, its white and its text.
  ASSERT_TRUE(wait_until([&] {
    return screen_pixel(tab->x + 5, tab->y + 5) == 0xffffffu && ink(cell(1)) > 0 &&
           ink(cell(6)) > 0;
  }));
  pump_for(300ms);
  screenshot("cjk_page.png");

  const ScreenArea missing = cell(0);
  struct Script {
    const char* name;
    int first, second;  // cells of two different characters
  };
  for (const Script& s :
       {Script{"Chinese", 1, 2}, Script{"Japanese", 3, 4}, Script{"Korean", 5, 6}}) {
    SCOPED_TRACE(s.name);
    const ScreenArea a = cell(s.first), b = cell(s.second);
    EXPECT_GT(ink(a), 50);
    EXPECT_GT(ink(b), 50);
    // Two missing glyphs would be the same box.
    EXPECT_GT(pixels_apart(a, b), 100);
    EXPECT_GT(pixels_apart(a, missing), 100);
    EXPECT_GT(pixels_apart(b, missing), 100);
  }
}

constexpr unsigned kMenu = 0x111827, kMenuText = 0xe0e4ef;

// How far the pixel furthest from any blend of `fg` over `bg` lies from it,
// in the largest channel difference.
int most_off_blend(const ScreenArea& a, unsigned bg, unsigned fg) {
  auto channel = [](unsigned rgb, int shift) { return double(rgb >> shift & 0xff); };
  int most = 0;
  for (unsigned p : a.pixels) {
    double along = 0, length = 0;
    for (int shift : {0, 8, 16}) {
      const double d = channel(fg, shift) - channel(bg, shift);
      along += (channel(p, shift) - channel(bg, shift)) * d;
      length += d * d;
    }
    const double t = std::clamp(along / length, 0.0, 1.0);
    double off = 0;
    for (int shift : {0, 8, 16}) {
      const double blend = channel(bg, shift) + t * (channel(fg, shift) - channel(bg, shift));
      off = std::max(off, std::abs(channel(p, shift) - blend));
    }
    most = std::max(most, int(off));
  }
  return most;
}

TEST(Glyphs, TheChromeMenusIncognitoEmojiIsInColour) {
  Browser browser;
  wait_for_first_tab(browser);
  ASSERT_EQ(page_eval(browser, "main", R"(
      const b = [...document.querySelectorAll('.nav button')].find(e => e.textContent === '☰');
      b.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: window}));
      return !!document.getElementById('kmenu');)"),
            true);
  // The emoji and the word after it, as boxes in the chrome page.
  json boxes = page_eval(browser, "main", R"(
      const label = [...document.querySelectorAll('#kmenu .mi > span:first-child')]
          .find(e => e.textContent === '🕶 Incognito Tab');
      const text = label.firstChild, r = document.createRange();
      const box = (from, to) => {
        r.setStart(text, from); r.setEnd(text, to);
        const b = r.getBoundingClientRect();
        return [b.left, b.top, b.width, b.height];
      };
      return [box(0, 2), box(3, 12)];)");
  ASSERT_TRUE(boxes.is_array()) << boxes;
  auto origin = browser.app().get_window("main")->inner_position();
  ASSERT_TRUE(origin);
  auto area = [&](const json& b) {
    return screen_area(origin.value().x + int(b[0].get<double>()),
                       origin.value().y + int(b[1].get<double>()), int(b[2].get<double>()) + 1,
                       int(b[3].get<double>()) + 1);
  };
  // The menu's own background just left of the emoji: the menu is on
  // screen, not the tab's page below it.
  const int bx = origin.value().x + int(boxes[0][0].get<double>()) - 4;
  const int by = origin.value().y + int(boxes[0][1].get<double>() + boxes[0][3].get<double>() / 2);
  ASSERT_TRUE(wait_until([&] { return screen_pixel(bx, by) == kMenu; }, 10s))
      << std::hex << screen_pixel(bx, by);
  pump_for(300ms);
  screenshot("chrome_menu_emoji.png");

  // Text drawn in one colour only blends it with the background; the emoji
  // (dark glasses) has colours of its own.
  const int emoji = most_off_blend(area(boxes[0]), kMenu, kMenuText);
  const int word = most_off_blend(area(boxes[1]), kMenu, kMenuText);
  EXPECT_LT(word, 8) << "the word is plain text";
  EXPECT_GT(emoji, 24) << "the emoji is drawn as plain text";
}

}  // namespace
}  // namespace kalmora::testing
