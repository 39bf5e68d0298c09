// The games hub in the first tab: the registry, the category chips, the
// drop-down, the cards, launching a game in its frame, Escape, full screen
// and the links, driven with real pointer and key input where it matters.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "e2e/games/game_helpers.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"
#include "tabs/tab_geometry.h"

// Last: Xlib defines macros (Status, None, ...) that clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace kalmora::testing {
namespace {

// Drives the hub page in tab-1 and compares what it shows through hub_state, one snapshot of the
// visible controls, the lists and the frame. The GamesHub fixture brings the tab to this address
// before each test. Input reaches the page asynchronously, so tests wait for the change an action
// should cause before they compare the rest. Most input goes through the shared helpers; the full
// screen test instead clicks through the X server and compares the page's state with the native
// window's place.
const std::string kHub = app_page("games.html");

// The hub as the user sees it: chips, drop-down, buttons, info bar, game area.
json hub_state(const Browser& b) {
  // One evaluation reads everything, so the fields belong to the same moment. "Shown" means that
  // the element itself lacks the hidden class, not that it is visible on screen. The frame is
  // given by its src attribute as written, such as games/snake.html, or null when there is none.
  return page_eval(b, "tab-1", R"(
      const shown = id => !document.getElementById(id).classList.contains('hidden');
      const frame = document.getElementById('gameFrame');
      return {
        active: [...document.querySelectorAll('#catChips .chip.active')].map(c => c.textContent),
        options: [...document.getElementById('gamePicker').options].map(o => [o.value, o.textContent]),
        picked: document.getElementById('gamePicker').value,
        cards: [...document.querySelectorAll('#gameGrid .card')].map(c => c.dataset.id),
        play: shown('playBtn'), full: shown('fullBtn'), info: shown('infoBar'),
        welcome: shown('welcomeGrid'),
        frame: frame ? frame.getAttribute('src') : null,
        frames: document.querySelectorAll('iframe').length,
      };)");
}

class GamesHub : public ::testing::Test {
 protected:
  void SetUp() override {
    wait_for_first_tab(browser);
    mark_page(browser, "tab-1");
    // The request uses the hub's internal address, while the wait below looks for the page address
    // it leads to.
    ASSERT_EQ(query(browser, "navigate_tab", {{"url", "kalmora://games"}}), nullptr);
    ASSERT_TRUE(wait_for_page(browser, "tab-1", kHub));
    pump_for(200ms);  // first layout, before real clicks
  }

  void pick(const std::string& id) {
    // Setting a select's value from script fires no change event, so one is sent by hand. The id
    // has to be among the options currently listed: a value that matches none leaves the select
    // empty.
    auto r = browser.eval("tab-1", "const p = document.getElementById('gamePicker'); p.value = " +
                                       json(id).dump() + R"(;
        p.dispatchEvent(new Event('change', {bubbles: true})); return true;)");
    ASSERT_TRUE(r) << r.error();
  }

  // Waits until the game frame shows a loaded page titled `title`.
  bool frame_shows(const std::string& title) {
    // The script gives false until the frame's document is complete and then its title, so a
    // single comparison covers both. It cannot tell a restarted game from its earlier run, because
    // both have the same title.
    return wait_until(
        [&] {
          return page_eval(browser, "tab-1", R"(
              const f = document.getElementById('gameFrame');
              return !!f && !!f.contentDocument && f.contentDocument.readyState === 'complete' &&
                     f.contentDocument.title;)") == title;
        },
        10s);
  }

  Browser browser;
};

TEST_F(GamesHub, LoadsTheSixteenGamesWithTheAllChipActive) {
  EXPECT_EQ(page_eval(browser, "tab-1", "return document.title"), "Play Free Games — KalmoraAI");
  // The chip's label carries an emoji that the category name lacks, so the two lists differ in
  // their first entry only.
  EXPECT_EQ(page_eval(browser, "tab-1", R"(return [categories,
      [...document.querySelectorAll('#catChips .chip')].map(c => c.textContent)])"),
            json::parse(R"([["All", "Puzzle", "Arcade", "Learning", "Creative", "Strategy"],
                            ["🎮 All", "Puzzle", "Arcade", "Learning", "Creative", "Strategy"]])"));
  json s = hub_state(browser);
  EXPECT_EQ(s["active"], json::array({"🎮 All"}));
  // Sixteen games and the prompt, which is an entry with an empty value.
  ASSERT_EQ(s["options"].size(), 17u);
  EXPECT_EQ(s["options"][0], json::array({"", "— Select a game (16 available) —"}));
  EXPECT_EQ(s["options"][1], json::array({"memory-match", "🧠 Memory Match ★ NEW"}));
  EXPECT_EQ(s["options"][2], json::array({"sliding-puzzle", "🧩 Sliding Puzzle"}));
  EXPECT_EQ(s["options"][6], json::array({"flappy-bird", "🐦 Flappy Jump ★ NEW"}));
  EXPECT_EQ(s["options"][16], json::array({"maze-runner", "🏃 Maze Runner ★ NEW"}));
  EXPECT_EQ(s["cards"].size(), 16u);
  EXPECT_EQ(s["play"], false);
  EXPECT_EQ(s["full"], false);
  EXPECT_EQ(s["info"], false);
  EXPECT_EQ(s["welcome"], true);
  look("games_hub.png");
  // Every registry file is a page of its own: the games are in their family's files.
  EXPECT_EQ(page_eval(browser, "tab-1", R"(return GAMES.filter(g => g.file !== 'games/' +
      (g.id === 'flappy-bird' ? 'flappy-jump' : g.id) + '.html').map(g => g.id))"),
            json::array());
  // A card's badges: NEW only for new games, the age always.
  EXPECT_EQ(page_eval(browser, "tab-1", R"(return ['memory-match', 'sliding-puzzle'].map(id =>
      [...document.querySelectorAll('#gameGrid .card[data-id="' + id + '"] span, ' +
       '#gameGrid .card[data-id="' + id + '"] div')].map(e => e.textContent)))"),
            json::parse(R"([["NEW", "5+", "🧠", "Memory Match", "Puzzle"],
                            ["6+", "🧩", "Sliding Puzzle", "Puzzle"]])"));
}

TEST_F(GamesHub, EachChipFiltersTheDropDownAndTheCards) {
  const struct {
    const char* chip;
    // In registry order, or null for the chip that shows every game. A braced list of strings
    // becomes a JSON array; the library makes an object only when each element is itself a pair
    // that starts with a string.
    json ids;
  } cases[] = {
      {"Puzzle", {"memory-match", "sliding-puzzle", "color-sort", "maze-runner"}},
      {"Arcade", {"snake", "brick-breaker", "flappy-bird", "whack-a-mole"}},
      {"Learning", {"math-quiz", "word-scramble", "typing-race"}},
      {"Creative", {"pixel-art", "music-maker"}},
      {"Strategy", {"tic-tac-toe", "simon-says", "twenty-forty-eight"}},
      {"🎮 All", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    // Numbers the chips so that a selector can name them. It is done again in each pass, so the
    // click does not rely on ids from an earlier pass still being there.
    ASSERT_TRUE(page_eval(browser, "tab-1",
                          "document.querySelectorAll('#catChips .chip').forEach((c, i) => "
                          "c.id = 'chip' + i); return true") == true);
    // Gives -1 when no chip has the text; the selector then becomes #chip-1, which matches
    // nothing, and click_element reports it.
    int index = page_eval(browser, "tab-1",
                          "return [...document.querySelectorAll('#catChips .chip')]"
                          ".findIndex(c => c.textContent === " +
                              json(c.chip).dump() + ")")
                    .get<int>();
    click_element(browser, "tab-1", "#chip" + std::to_string(index));
    // The active chip is the sign that the click was handled; a snapshot taken earlier could still
    // show the previous category.
    ASSERT_TRUE(
        wait_until([&] { return hub_state(browser)["active"] == json::array({c.chip}); }, 5s));
    json s = hub_state(browser);
    // For Puzzle the list has four ids, so the prompt must say 4 available; null stands for the
    // full sixteen.
    std::size_t count = c.ids.is_null() ? 16 : c.ids.size();
    EXPECT_EQ(s["options"][0][1], "— Select a game (" + std::to_string(count) + " available) —");
    json option_ids = json::array();
    // Starts at 1 to leave out the prompt, which has no card.
    for (std::size_t i = 1; i < s["options"].size(); ++i) option_ids.push_back(s["options"][i][0]);
    EXPECT_EQ(option_ids, s["cards"]) << "the drop-down and the cards list the same games";
    if (!c.ids.is_null()) {
      EXPECT_EQ(s["cards"], c.ids);
    }
    // After a filter the drop-down stands on its prompt again.
    EXPECT_EQ(s["picked"], "");
  }
}

TEST_F(GamesHub, FlappyJumpIsPickedAsFlappyBirdAndPlaysItsOwnPage) {
  // Calls the page's functions directly, because both buttons are hidden at this point and the
  // pointer could not reach them.
  EXPECT_EQ(page_eval(browser, "tab-1", R"(launchGame(); goFull();
      return [!!document.getElementById('gameFrame'), !!document.fullscreenElement])"),
            json::array({false, false}))
      << "Play without a selection and Fullscreen without a frame do nothing";
  pick("flappy-bird");
  json s = hub_state(browser);
  // Choosing a game brings up Play and the info bar; Fullscreen stays hidden until a frame exists.
  EXPECT_EQ(s["play"], true);
  EXPECT_EQ(s["full"], false);
  EXPECT_EQ(s["info"], true);
  EXPECT_EQ(s["frame"], nullptr) << "choosing alone launches nothing";
  EXPECT_EQ(page_eval(browser, "tab-1", R"(return ['infoName', 'infoDesc'].map(id =>
      document.getElementById(id).textContent).concat([...document.querySelectorAll(
      '#infoTags .tag')].map(t => t.textContent)))"),
            json::array({"🐦 Flappy Jump", "Tap to fly! Avoid the pipes.", "5+", "Arcade", "NEW"}));

  click_element(browser, "tab-1", "#playBtn");
  ASSERT_TRUE(frame_shows("Flappy Jump"));
  s = hub_state(browser);
  EXPECT_EQ(s["frame"], "games/flappy-jump.html");
  EXPECT_EQ(s["welcome"], false);
  EXPECT_EQ(s["full"], true);
  // Reading the frame's location from the hub works because the sandbox keeps the game in the same
  // origin. The width comparison shows that the frame fills the game area.
  EXPECT_EQ(page_eval(browser, "tab-1", R"(const f = document.getElementById('gameFrame');
      return [f.getAttribute('sandbox'), f.getAttribute('allow'), f.contentWindow.location.href,
              getComputedStyle(f).position, f.getBoundingClientRect().width ===
              document.getElementById('gameArea').clientWidth])"),
            json::array({"allow-scripts allow-same-origin", "autoplay",
                         app_page("games/flappy-jump.html"), "absolute", true}));

  pick("");  // the empty first entry
  s = hub_state(browser);
  EXPECT_EQ(s["play"], false);
  EXPECT_EQ(s["info"], false);
  // Fullscreen goes away with the selection, although the earlier game's frame is still there.
  EXPECT_EQ(s["full"], false);
  EXPECT_EQ(s["frame"], "games/flappy-jump.html") << "the running game stays";
}

TEST_F(GamesHub, EveryLaunchReplacesTheFrameWithAFreshGame) {
  click_element(browser, "tab-1", "#gameGrid .card[data-id='snake']");
  ASSERT_TRUE(frame_shows("Snake"));
  // Leaves a mark on the game's window. It disappears with that window, so its absence later
  // proves that a new page was loaded rather than the old one kept.
  ASSERT_TRUE(page_eval(browser, "tab-1",
                        "document.getElementById('gameFrame').contentWindow.__old = true; "
                        "return true") == true);

  pick("memory-match");
  EXPECT_EQ(hub_state(browser)["frame"], "games/snake.html") << "until Play is pressed";
  // The selected game is no longer the running one, and Fullscreen is hidden in that state.
  EXPECT_EQ(hub_state(browser)["full"], false);
  // A chip changes the hidden grid and the drop-down, not the running game.
  EXPECT_EQ(page_eval(browser, "tab-1", "filterCat('Arcade'); return selectedGame.id"),
            "memory-match");
  EXPECT_EQ(hub_state(browser)["frame"], "games/snake.html");

  // The cards now list Arcade games, while the selection is still a Puzzle game; Play goes by the
  // selection.
  click_element(browser, "tab-1", "#playBtn");
  ASSERT_TRUE(frame_shows("Memory Match")) << "Play starts the selected game outside the category";
  EXPECT_EQ(page_eval(browser, "tab-1", R"(const f = document.getElementById('gameFrame');
      return [document.querySelectorAll('iframe').length, f.contentWindow.__old === undefined])"),
            json::array({1, true}));

  // Play again: the same game, afresh.
  ASSERT_TRUE(page_eval(browser, "tab-1",
                        "document.getElementById('gameFrame').contentWindow.__old = true; "
                        "return true") == true);
  click_element(browser, "tab-1", "#playBtn");
  // The title is the same before and after, so frame_shows would accept the old page at once. The
  // wait asks for a window without the mark, fully loaded, and for a single frame.
  ASSERT_TRUE(wait_until([&] {
    return page_eval(browser, "tab-1", R"(const f = document.getElementById('gameFrame');
        return f.contentWindow.__old === undefined && f.contentDocument.readyState === 'complete'
               && document.querySelectorAll('iframe').length === 1)") == true;
  }));
}

TEST_F(GamesHub, EscapeInTheHubEndsTheGameAndKeepsTheSelection) {
  click_element(browser, "tab-1", "#gameGrid .card[data-id='color-sort']");
  ASSERT_TRUE(frame_shows("Color Sort"));

  // While the game has the focus, Escape is the game's.
  ASSERT_TRUE(
      page_eval(browser, "tab-1",
                "document.getElementById('gameFrame').contentWindow.focus(); return true") == true);
  // The key goes to the focused frame, so the hub's own key counter does not move and press
  // returns after its ten-second limit. This step is slow by design.
  press(browser, "tab-1", GDK_KEY_Escape);
  pump_for(200ms);
  EXPECT_EQ(hub_state(browser)["frame"], "games/color-sort.html");

  // Takes the focus out of the game by script, and the click below confirms it with real input;
  // without the focus the next Escape would again go to the game.
  ASSERT_TRUE(page_eval(browser, "tab-1", "window.focus(); document.body.focus(); return true") ==
              true);
  click_element(browser, "tab-1", "#infoBar");  // the hub's document takes the focus
  press(browser, "tab-1", GDK_KEY_Escape);
  // A null frame means that the iframe element is gone, not merely hidden.
  ASSERT_TRUE(wait_until([&] { return hub_state(browser)["frame"].is_null(); }, 5s));
  json s = hub_state(browser);
  EXPECT_EQ(s["welcome"], true);
  EXPECT_EQ(s["full"], false);
  // Play and the info bar belong to the selection, so they outlast the game, while Fullscreen goes
  // with the frame.
  EXPECT_EQ(s["play"], true);
  EXPECT_EQ(s["info"], true);
  EXPECT_EQ(s["picked"], "color-sort");
  EXPECT_EQ(s["frames"], 0);
  EXPECT_EQ(
      page_eval(browser, "tab-1",
                "return getComputedStyle(document.getElementById('gameArea')).backgroundColor"),
      "rgb(10, 15, 28)");

  // With no frame left, a second Escape must leave the cards as they are.
  press(browser, "tab-1", GDK_KEY_Escape);  // nothing to end
  EXPECT_EQ(hub_state(browser)["welcome"], true);
  click_element(browser, "tab-1", "#playBtn");
  EXPECT_TRUE(frame_shows("Color Sort"));
}

TEST_F(GamesHub, EachPuzzleAndArcadeGameRunsInTheFrame) {
  const struct {
    const char* id;
    const char* title;
    // Evaluated by the frame's own eval, which sees the game's top-level variables. Flappy Jump
    // and Whack-a-Mole expect !playing, since they load without starting a round; most of the
    // others are already running a clock or timer.
    const char* running;  // in the game's page
  } games[] = {
      {"memory-match", "Memory Match", "clock !== null && cards.length === 16"},
      {"sliding-puzzle", "Sliding Puzzle", "playing && clock !== null"},
      {"color-sort", "Color Sort", "tubes.length === 7"},
      {"maze-runner", "Maze Runner", "clock !== null && maze.length === 20"},
      {"snake", "Snake", "timer !== null"},
      {"brick-breaker", "Brick Breaker", "running"},
      {"flappy-bird", "Flappy Jump", "!playing"},
      {"whack-a-mole", "Whack-a-Mole", "!playing"},
  };
  for (const auto& g : games) {
    SCOPED_TRACE(g.id);
    // Back to the cards: a running game has the keys until the hub is clicked.
    click_element(browser, "tab-1", "header h1");
    // In the first pass no game is running and Escape has nothing to end; the wait for the cards
    // then succeeds at once.
    press(browser, "tab-1", GDK_KEY_Escape);
    ASSERT_TRUE(wait_until([&] { return hub_state(browser)["welcome"] == true; }, 5s));
    click_element(browser, "tab-1", std::string("#gameGrid .card[data-id='") + g.id + "']");
    ASSERT_TRUE(frame_shows(g.title));
    // The expression is quoted as a JSON string, so quotes or backslashes in it survive being
    // placed inside the hub's script.
    EXPECT_EQ(
        page_eval(browser, "tab-1",
                  std::string("return document.getElementById('gameFrame').contentWindow.eval(") +
                      json(g.running).dump() + ")"),
        true);
  }
  // Snake runs into the wall by itself: its end text shows in the frame.
  click_element(browser, "tab-1", "header h1");
  press(browser, "tab-1", GDK_KEY_Escape);
  ASSERT_TRUE(wait_until([&] { return hub_state(browser)["welcome"] == true; }, 5s));
  click_element(browser, "tab-1", "#gameGrid .card[data-id='snake']");
  ASSERT_TRUE(frame_shows("Snake"));
  // Nobody steers, so the snake keeps its starting direction until it hits the wall; ten seconds
  // leaves time for that.
  EXPECT_TRUE(wait_until(
      [&] {
        return page_eval(browser, "tab-1",
                         R"(const d = document.getElementById('gameFrame').contentDocument;
            return !d.getElementById('over').classList.contains('hidden') &&
                   d.getElementById('over').textContent.startsWith('💀 Game Over! Score: '))") ==
               true;
      },
      10s));
  look("games_hub_snake.png");
}

TEST_F(GamesHub, LinksSendTheirNamesAndStayPut) {
  // Recording has to start before the clicks, because the script below reads the requests from
  // window.__sent.
  record_requests(browser, "tab-1", /*hold=*/true);
  // Takes and empties the record after each link, so a request is credited to the link that sent
  // it. This works only while the click handler sends before dispatchEvent returns. The second
  // value shows that the handler cancelled the link's default action.
  json sent = page_eval(browser, "tab-1", R"(
      return ['backLink', 'termsLink', 'privacyLink'].map(id => {
        const e = new MouseEvent('click', {bubbles: true, cancelable: true, view: window});
        document.getElementById(id).dispatchEvent(e);
        const s = window.__sent; window.__sent = [];
        return [s, e.defaultPrevented];
      });)");
  // Builds the expected pair for one link: a list with exactly one navigate_tab request, and true
  // for the cancelled default.
  auto nav = [](const char* url) {
    return json::array({json::array({request("navigate_tab", {{"url", url}})}), true});
  };
  EXPECT_EQ(sent, json::array(
                      {nav("kalmora://newtab"), nav("kalmora://terms"), nav("kalmora://privacy")}));
  EXPECT_EQ(url_of(browser, "tab-1"), kHub);
}

// ---- full screen ------------------------------------------------------------

bool near(double a, double b) { return std::abs(a - b) < 1; }

// A click on the element's centre by the X server's own pointer.
void x_click(const Browser& b, const std::string& label, const std::string& selector) {
  auto [x, y] = centre_of(b, label, selector);
  ASSERT_GE(x, 0) << "no element " << selector;
  // The element's centre is relative to the page, while the X pointer moves in root window
  // coordinates, so the web view's origin is added. With an origin of (100, 150) and a centre of
  // (30.5, 20), the pointer goes to (130, 170). Page and window pixels are taken as equal in size.
  GdkWindow* window = gtk_widget_get_window(webview_widget(label));
  int ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  Display* d = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  // The -1 stands for the screen the pointer is already on. The move has to come before the button
  // events, which act wherever the pointer is.
  XTestFakeMotionEvent(d, -1, ox + int(x), oy + int(y), CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  // Xlib buffers requests; without the flush the click could still be waiting in this process
  // while the test polls for its effect.
  XFlush(d);
}

// Whether the tab window covers the whole screen.
bool covers_screen(const shell::Window& tab) {
  GdkWindow* root = gdk_get_default_root_window();
  auto pos = tab.outer_position();
  auto size = tab.inner_size();
  auto full = tab.is_fullscreen();
  // The results are tested before value() is called on them, so a failed query gives false and the
  // caller's wait tries again. The full screen flag alone is not enough: the window must also
  // start at (0, 0) and match the root window's size.
  return pos && size && full && full.value() && pos.value().x == 0 && pos.value().y == 0 &&
         int(size.value().width) == gdk_window_get_width(root) &&
         int(size.value().height) == gdk_window_get_height(root);
}

// Whether the tab window stands exactly below the chrome band again.
bool below_band(const Browser& b, const shell::Window& tab) {
  // Worked out anew on each call from the current state of the app, so the expected place follows
  // the main window when it moves.
  TabPlacement want = tab_placement(tab_viewport(b.app()));
  auto pos = tab.outer_position();
  auto size = tab.inner_size();
  auto full = tab.is_fullscreen();
  // Allows less than one pixel of difference, for fractional positions and sizes.
  return pos && size && full && !full.value() && near(pos.value().x, want.position.x) &&
         near(pos.value().y, want.position.y) && near(size.value().width, want.size.width) &&
         near(size.value().height, want.size.height);
}

TEST_F(GamesHub, FullscreenFillsTheScreenAndEscapeGivesBackTheTabsPlace) {
  auto tab = *browser.app().get_window("tab-1");
  auto main = *browser.app().get_window("main");
  // Makes sure that the tab starts in its normal place, so that the same check after Escape shows
  // a return to it.
  ASSERT_TRUE(wait_until([&] { return below_band(browser, tab); }, 5s));
  click_element(browser, "tab-1", "#gameGrid .card[data-id='snake']");
  ASSERT_TRUE(frame_shows("Snake"));

  // Through the X server: the engine grants full screen only to input it
  // counts as the user's.
  x_click(browser, "tab-1", "#fullBtn");
  EXPECT_TRUE(wait_until([&] { return covers_screen(tab); }, 5s));
  // Checks the page's side as well: the game's frame, not the hub's document, must be the full
  // screen element and as wide as the screen.
  EXPECT_TRUE(wait_until(
      [&] {
        return page_eval(browser, "tab-1", R"(const f = document.fullscreenElement;
            return !!f && f.id === 'gameFrame' && f.getBoundingClientRect().width === screen.width)") ==
               true;
      },
      5s));
  look("games_hub_fullscreen.png");

  // The main window moves meanwhile: the tab's old place is no longer its place.
  auto before = main.outer_position().value();
  // A tab put back at the position it had before full screen would now be off by 40 and 30 pixels,
  // far more than below_band allows.
  main.set_position({before.x + 40.0, before.y + 30.0});
  ASSERT_TRUE(wait_until([&] { return main.outer_position().value().x == before.x + 40; }, 5s));
  // Lets whatever follows the move settle while the tab is still full screen, before Escape starts
  // the way back.
  pump_for(300ms);

  press(browser, "tab-1", GDK_KEY_Escape);
  EXPECT_TRUE(wait_until([&] { return below_band(browser, tab); }, 5s))
      << "tab at " << tab.outer_position().value().x << "," << tab.outer_position().value().y;
  // The native window and the page leave full screen separately, so the page is waited for on its
  // own.
  EXPECT_TRUE(wait_until(
      [&] { return page_eval(browser, "tab-1", "return !document.fullscreenElement") == true; },
      5s));
  // The same key ends the game when the hub is not in full screen, so the frame has to be checked
  // after this press.
  EXPECT_EQ(hub_state(browser)["frame"], "games/snake.html") << "Escape first leaves full screen";
  EXPECT_TRUE(is_visible(browser, "tab-1"));
}

}  // namespace
}  // namespace kalmora::testing
