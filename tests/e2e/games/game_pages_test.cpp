// The learning, creative and strategy game pages as pages: their names and
// headings, that they keep to themselves, and that each one plays on its own
// address and inside a frame sandboxed as the games hub makes it.

#include <gtest/gtest.h>

#include <string>

#include "e2e/games/game_helpers.h"

namespace kalmora::testing {
namespace {

// Checks the same pages in two settings, a window of their own and an iframe built by a host page,
// and then opens one through the tab command. Both loops walk kPages and run each entry's play
// script, so a script has to work as the body of an async function in either setting and return
// true. Each test starts one Browser and keeps it for its whole loop, so a page's changes must not
// get in the way of the next one.
struct GamePage {
  const char* file;
  const char* name;
  const char* heading;
  // Played inside the page: gives true when the game did what it should.
  const char* play;
};

// GamePage here is the struct above: lookup finds it in this unnamed namespace before the fixture
// of the same name in game_helpers.h. The waits inside the scripts leave room for the games'
// timers, as 600 ms for the reply in tic-tac-toe, after which the joined board reads XO.
const GamePage kPages[] = {
    {"math-quiz.html", "Math Challenge", "🔢 Math Challenge",
     "document.getElementById('start').click(); return document.querySelectorAll('.choice').length "
     "=== 4 && /= \\?$/.test(document.getElementById('problem').textContent)"},
    {"word-scramble.html", "Word Scramble", "📝 Word Scramble",
     "document.querySelector('.tile').click(); return guess.length === 1"},
    {"typing-race.html", "Typing Race", "⌨ Typing Race",
     "const i = document.getElementById('typed'); i.value = words[0] + ' ';"
     "i.dispatchEvent(new Event('input')); return typedRight === 1"},
    {"pixel-art.html", "Pixel Art", "🎨 Pixel Art",
     "document.getElementById('fill').click(); return cells.every(c => c === '#ef4444')"},
    {"music-maker.html", "Music Maker", "🎵 Music Maker",
     "cellEls[0][0].click(); document.getElementById('play').click();"
     "const ok = grid[0][0] && playing && col === 1; document.getElementById('play').click(); "
     "return ok"},
    {"tic-tac-toe.html", "Tic Tac Toe", "❌ Tic Tac Toe",
     "cellEls[0].click(); await new Promise(r => setTimeout(r, 600));"
     "return board.join('') === 'XO'"},
    {"simon-says.html", "Simon Says", "🎯 Simon Says",
     "document.getElementById('start').click(); await new Promise(r => setTimeout(r, 1300));"
     "return inputOpen && sequence.length === 1"},
    {"twenty-forty-eight.html", "2048", "🔢 2048",
     "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowUp'}));"
     "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowDown'}));"
     "return board.filter(v => v).length >= 3"},
};

TEST(GamePages, EachLoadsOnItsOwnUnderItsNameAndKeepsToItself) {
  Browser browser;
  for (const auto& g : kPages) {
    SCOPED_TRACE(g.file);
    // The index comes from pointer arithmetic, so g has to be a reference into kPages; a copy
    // would have an unrelated address. The first page gets g-0 and the last g-7, and the labels
    // must differ because the windows stay open together.
    const std::string label = std::string("g-") + std::to_string(&g - kPages);
    open_game(browser, g.file, label);
    EXPECT_EQ(page_eval(browser, label,
                        "return [document.title, document.querySelector('h1').textContent]"),
              json::array({g.name, g.heading}));
    // What the self-test reads, and what the page must not touch.
    json source = page_eval(browser, label, R"(
        const x = new XMLHttpRequest(); x.open('GET', location.href, false); x.send();
        const t = x.responseText;
        return [x.status, t.startsWith('<!DOCTYPE html>'),
                ['localStorage', 'sessionStorage', 'cookie', 'fetch(', 'XMLHttpRequest', 'WebSocket',
                 '__APP__', 'http://', 'https://', '<link', '<script src', '<img']
                    .filter(w => t.includes(w))];)");
    EXPECT_EQ(source, json::array({200, true, json::array()}));
    // Comes last because playing changes the page that the checks above look at.
    EXPECT_EQ(page_eval(browser, label, g.play), true);
  }
}

TEST(GamePages, EachPlaysInAFrameSandboxedAsTheHubMakesIt) {
  Browser browser;
  ASSERT_TRUE(browser.open_window("host", shell::WebviewPage::app("index.html")));
  for (const auto& g : kPages) {
    SCOPED_TRACE(g.file);
    // The old frame goes first, so one game runs at a time. The sandbox is set before the address,
    // since its flags take effect when a document loads, and the load listener is attached before
    // the frame enters the document, so the event cannot be missed. The play text is quoted into
    // the host's script and evaluated by the frame's own eval inside an async function, which lets
    // it use await, return and the game's globals.
    json out = page_eval(browser, "host",
                         "const file = 'games/' + " + json(g.file).dump() + R"(;
        document.querySelectorAll('iframe').forEach(f => f.remove());
        const f = document.createElement('iframe');
        f.sandbox = 'allow-scripts allow-same-origin';
        f.allow = 'autoplay';
        f.style.cssText = 'width:760px;height:760px';
        const loaded = new Promise(r => f.addEventListener('load', r));
        f.src = file;
        document.body.appendChild(f);
        await loaded;
        const w = f.contentWindow;
        const play = w.eval('(async () => {' + )" +
                             json(g.play).dump() + R"( + '})()');
        return [w.document.title, await play];)");
    EXPECT_EQ(out, json::array({g.name, true}));
  }
}

TEST(GamePages, ATabOpensAGameByItsAddress) {
  Browser browser;
  wait_for_first_tab(browser);
  const std::string url = app_page("games/twenty-forty-eight.html");
  // Tab creation takes the address as given; a typed one would become a search.
  json tab = query(browser, "create_tab", {{"url", url}, {"incognito", false}});
  // The waits below name tab-2 outright, so another id has to stop the test here.
  ASSERT_EQ(tab["id"], "tab-2") << tab;
  ASSERT_TRUE(wait_for_page(browser, "tab-2", url));
  // A new board starts with two tiles, so two nonzero cells show that the game's script ran.
  EXPECT_EQ(page_eval(browser, "tab-2", "return [document.title, board.filter(v => v).length]"),
            json::array({"2048", 2}));
}

}  // namespace
}  // namespace kalmora::testing
