// Back faces as the user sees them: an outside page's hidden back faces stay
// hidden, and Memory Match, played in the games hub of a tab that draws
// without compositing (where back faces are not culled), shows its cards
// face down until they are turned.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "e2e/desktop/real_input.h"
#include "e2e/desktop/screen_area.h"
#include "e2e/games/game_helpers.h"
#include "e2e/tabs/outside_tab.h"

namespace kalmora::testing {
namespace {

// A red box turned away from the viewer under backface-visibility: hidden,
// in a 3D context with perspective, and a green box facing it beside.
constexpr const char* kBackFacePage = R"html(<!doctype html><title>Back faces</title>
<body style="margin:0;background:#fff">
<div style="position:absolute;left:40px;top:40px;width:200px;height:200px;perspective:500px">
  <div style="width:100%;height:100%;transform-style:preserve-3d">
    <div style="position:absolute;inset:0;background:#f00;transform:rotateY(180deg);
                backface-visibility:hidden;-webkit-backface-visibility:hidden"></div>
  </div>
</div>
<div style="position:absolute;left:300px;top:40px;width:200px;height:200px;background:#0f0"></div>
)html";

TEST(BackFaces, AnOutsidePagesHiddenBackFaceIsNotDrawn) {
  LoopbackServer server;
  Browser browser;
  auto tab = open_outside_page(browser, server, "/back.html", kBackFacePage);
  ASSERT_TRUE(tab);
  const int x = tab->x, y = tab->y;

  // Once the facing box is on screen, the page is.
  ASSERT_TRUE(wait_until([&] { return screen_pixel(x + 400, y + 140) == 0x00ff00u; }))
      << std::hex << screen_pixel(x + 400, y + 140);
  pump_for(300ms);
  const ScreenArea turned = screen_area(x + 40, y + 40, 200, 200);
  int red = 0;
  for (unsigned p : turned.pixels) red += colour_distance(p, 0xff0000u) < 60;
  EXPECT_EQ(red, 0) << "the turned box shows its back face";
  EXPECT_EQ(turned.at(100, 100), 0xffffffu);
}

// ---- Memory Match in the games hub ---------------------------------------------

constexpr unsigned kPage = 0x0f0a1e;  // the game's page
constexpr unsigned kFaceDown = 0x1a1230;
constexpr unsigned kFaceUp = 0x2d1f5e;
constexpr unsigned kMatched = 0x1e143e;  // face up at half opacity over the page
constexpr int kCard = 80;

struct Box {
  int x = 0, y = 0;
};

class MemoryMatchOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    wait_for_first_tab(browser);
    ASSERT_EQ(query(browser, "navigate_tab", {{"url", "kalmora://games"}}), nullptr);
    ASSERT_TRUE(wait_for_page(browser, "tab-1", app_page("games.html")));
    pump_for(200ms);  // first layout, before real clicks
    click_element(browser, "tab-1", "#gameGrid .card[data-id='memory-match']");
    ASSERT_TRUE(wait_until([&] {
      return game("return doc.readyState === 'complete' && doc.title") == "Memory Match";
    }));
    // A face-down card under the pointer shows its hover colours.
    pointer_to({0, 0});
    move_pointer(browser, "tab-1", 5, 5);
  }

  // Runs `body` in the game's frame, with `doc` and `win` its document and window.
  json game(const std::string& body) {
    return page_eval(browser, "tab-1", R"(const f = document.getElementById('gameFrame');
        if (!f || !f.contentDocument) return null;
        const doc = f.contentDocument, win = f.contentWindow;
        )" + body);
  }

  // Where each card's box lies on the screen, by its index.
  std::vector<Box> cards() {
    json r = game(R"(const fr = f.getBoundingClientRect();
        return [...doc.querySelectorAll('#board .card')].map(c => {
          const r = c.getBoundingClientRect();
          return [fr.left + r.left, fr.top + r.top];
        });)");
    auto origin = browser.app().get_window("tab-1")->inner_position();
    std::vector<Box> boxes;
    if (!r.is_array() || !origin) return boxes;
    for (const auto& c : r)
      boxes.push_back({origin.value().x + int(std::lround(c[0].get<double>())),
                       origin.value().y + int(std::lround(c[1].get<double>()))});
    return boxes;
  }

  // A real click on the middle of card `i`; its effect is for the caller to
  // wait for.
  void click_card(int i) {
    json at = game("const r = doc.querySelectorAll('#board .card')[" + std::to_string(i) +
                   "].getBoundingClientRect(), fr = f.getBoundingClientRect();"
                   "return [fr.left + r.left + r.width / 2, fr.top + r.top + r.height / 2];");
    ASSERT_TRUE(at.is_array()) << at;
    // Into the frame, where the hub's own count of input sees nothing.
    click_in("tab-1", at[0].get<double>(), at[1].get<double>());
  }

  // A card's face as drawn, inset past its rounded border.
  static ScreenArea face(const Box& b) { return screen_area(b.x + 12, b.y + 12, 56, 56); }

  // How many pixels of a row across the card's box, 20 px below its top,
  // are not the page behind it: the card's width as drawn.
  static int drawn_width(const Box& b) {
    const ScreenArea row = screen_area(b.x - 10, b.y + 20, kCard + 20, 1);
    int width = 0;
    for (unsigned p : row.pixels) width += colour_distance(p, kPage) > 8;
    return width;
  }

  Browser browser;
};

TEST_F(MemoryMatchOnScreen, AllSixteenCardsShowTheSameFaceDownSideAtLoad) {
  const std::vector<Box> boxes = cards();
  ASSERT_EQ(boxes.size(), 16u);
  // The cards' own colour at the four corners of each face, once drawn.
  auto all_face_down = [&] {
    for (const Box& b : boxes)
      for (auto [dx, dy] : {std::pair{15, 15}, {65, 15}, {15, 65}, {65, 65}})
        if (screen_pixel(b.x + dx, b.y + dy) != kFaceDown) return false;
    return true;
  };
  EXPECT_TRUE(wait_until(all_face_down, 10s))
      << std::hex << screen_pixel(boxes[0].x + 15, boxes[0].y + 15);
  screenshot("memory_match_face_down.png");

  const ScreenArea first = face(boxes[0]);
  int ink = 0;
  for (unsigned p : first.pixels) ink += colour_distance(p, kFaceDown) > 40;
  EXPECT_GT(ink, 20) << "the \"?\" is drawn";
  for (std::size_t i = 1; i < boxes.size(); ++i)
    EXPECT_EQ(pixels_apart(face(boxes[i]), first), 0) << "card " << i << " against the first";
}

// The fox: its orange tells its face from the grey "?". Gives its two cards.
// The game's state is in block-scoped names, which the frame's window does not
// carry as properties: read through the frame's own scope.
constexpr const char* kFoxes = R"(const cards = win.eval('cards');
    const i = cards.findIndex(c => c.emoji === '🦊');
    return [i, cards.findIndex((c, j) => j !== i && c.emoji === '🦊')];)";

TEST_F(MemoryMatchOnScreen, AClickTurnsTheCardToItsFaceAndAPairStaysUpAtHalfOpacity) {
  const std::vector<Box> boxes = cards();
  ASSERT_EQ(boxes.size(), 16u);
  json fox = game(kFoxes);
  ASSERT_TRUE(fox.is_array()) << fox;
  const int first = fox[0].get<int>(), second = fox[1].get<int>();
  const Box card = boxes[first], twin = boxes[second];
  ASSERT_TRUE(wait_until([&] { return screen_pixel(card.x + 15, card.y + 15) == kFaceDown; }));
  const ScreenArea down = face(card);

  click_card(first);
  move_pointer(browser, "tab-1", 5, 5);
  EXPECT_TRUE(wait_until([&] { return screen_pixel(card.x + 15, card.y + 15) == kFaceUp; }, 5s))
      << std::hex << screen_pixel(card.x + 15, card.y + 15);
  pump_for(500ms);  // past the turn
  EXPECT_GE(drawn_width(card), kCard);
  const ScreenArea up = face(card);
  EXPECT_GT(pixels_apart(up, down), 200);
  int orange = 0;
  for (unsigned p : up.pixels) orange += chroma(p) > 100;
  EXPECT_GT(orange, 20) << "the fox is drawn, not the \"?\"";

  click_card(second);
  move_pointer(browser, "tab-1", 5, 5);
  auto matched = [&](const Box& b) {
    return colour_distance(screen_pixel(b.x + 15, b.y + 15), kMatched) <= 2 &&
           drawn_width(b) >= kCard;
  };
  EXPECT_TRUE(wait_until([&] { return matched(card) && matched(twin); }, 5s))
      << std::hex << screen_pixel(card.x + 15, card.y + 15) << " "
      << screen_pixel(twin.x + 15, twin.y + 15);
  screenshot("memory_match_pair.png");
}

TEST_F(MemoryMatchOnScreen, ATurnGoesAboutTheVerticalAxisShowingEachFaceOnItsHalf) {
  const std::vector<Box> boxes = cards();
  ASSERT_EQ(boxes.size(), 16u);
  json fox = game(kFoxes);
  ASSERT_TRUE(fox.is_array()) << fox;
  const int i = fox[0].get<int>();
  const Box card = boxes[i];
  ASSERT_TRUE(wait_until([&] { return screen_pixel(card.x + 15, card.y + 15) == kFaceDown; }));

  // Turned as its click handler does, and held in the same task, so the
  // 0.4 s turn is looked at where the test chooses.
  auto turn_held_at = [&](int ms) {
    return game("win.flipCard(" + std::to_string(i) + "); const a = doc.getAnimations();" +
                "a.forEach(x => { x.pause(); x.currentTime = " + std::to_string(ms) + "; });" +
                "return a.length > 0;");
  };
  ASSERT_EQ(turn_held_at(150), true);
  // A quarter round, the card is narrower and still shows its back; three
  // quarters round, narrower again and showing its face.
  const int middle = card.x + kCard / 2;
  for (auto [ms, colour] : {std::pair{150, kFaceDown}, {250, kFaceUp}}) {
    SCOPED_TRACE(ms);
    ASSERT_EQ(game("doc.getAnimations().forEach(x => { x.currentTime = " + std::to_string(ms) +
                   "; }); return true;"),
              true);
    EXPECT_TRUE(wait_until(
        [&, colour = colour] { return screen_pixel(middle, card.y + 20) == colour; }, 5s))
        << std::hex << screen_pixel(middle, card.y + 20);
    pump_for(100ms);
    const int width = drawn_width(card);
    EXPECT_GT(width, 15);
    EXPECT_LT(width, 70);
    screenshot("memory_match_turn_" + std::to_string(ms) + ".png");
  }
  ASSERT_EQ(game("doc.getAnimations().forEach(x => x.finish()); return true;"), true);
  EXPECT_TRUE(wait_until([&] { return drawn_width(card) >= kCard; }, 5s));
  EXPECT_EQ(screen_pixel(card.x + 15, card.y + 15), kFaceUp);
}

}  // namespace
}  // namespace kalmora::testing
