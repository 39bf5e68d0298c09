// The chrome page in the main window, driven with DOM mouse and key events:
// tabs, navigation, the star, the AI button, the menu, the shortcuts and the
// two callbacks, with their effects read back from the backend.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/desktop/gdk_input.h"
#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"
#include "window/window_registry.h"

// Last: Xlib defines macros (Status, None, ...) that clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace kalmora::testing {
namespace {

// Drives the browser's own toolbar page in the main window and checks both sides of each action:
// the call the page makes and the effect on tabs, windows and bookmarks. Helpers click elements
// and read the strip, the address field and the menu through page script. The fixture records the
// calls from the main page, and sent() hands them over and starts afresh, so a test drains it
// between steps. Where a real effect would get in the way, recording with hold keeps the calls
// from the backend. The menu and window tests also look at the native windows.
const json kNewTabArgs = {{"url", "kalmora://newtab"}, {"incognito", false}};
const json kAiArgs = {{"url", "kalmora://ai"}, {"incognito", false}};

// A JSON string is also a valid JavaScript literal, so quotes, backslashes and emoji in a selector
// or label reach the page unharmed.
std::string js(const std::string& text) { return json(text).dump(); }

// Clicks, with a mouse event, the first element of the chrome page that
// matches `selector` and, when given, has exactly the text `text`.
bool click(const Browser& b, const std::string& selector, const std::string& text = "") {
  // The event is dispatched from script, so the page's listeners have run by the time this returns
  // and a test can read the recorded calls right away. It gives false when nothing matches, so a
  // test stops there and does not go on to check a click that never happened.
  auto r =
      page_eval(b, "main",
                "const text = " + js(text) + ";" + "const el = [...document.querySelectorAll(" +
                    js(selector) + ")].find(e => !text || e.textContent === text);" + R"(
      if (!el) return false;
      el.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: window}));
      return true;)");
  return r == true;
}

// Clicks the menu entry whose label is `label`.
bool click_entry(const Browser& b, const std::string& label) {
  // Compares the first child alone, because an entry may carry its shortcut in a second one: "➕
  // New Tab" is followed by "Ctrl+T", and the text of the whole entry would not equal the label.
  auto r = page_eval(b, "main", "const label = " + js(label) + ";" + R"(
      const el = [...document.querySelectorAll('#kmenu .mi')]
          .find(e => e.firstElementChild && e.firstElementChild.textContent === label);
      if (!el) return false;
      el.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: window}));
      return true;)");
  return r == true;
}

// A tab element of the strip, as its classes, icon and shown title.
struct StripTab {
  // cls is the full class attribute, so a comparison also fixes the order of the names, as in "tab
  // on inc" for an active incognito tab.
  std::string cls, icon, title;
  // Memberwise equality, which lets whole strips be compared in one EXPECT_EQ.
  bool operator==(const StripTab&) const = default;
};

// gtest finds this by its name and argument type and uses it to show a readable strip when a
// comparison fails.
void PrintTo(const StripTab& t, std::ostream* os) {
  *os << "{" << t.cls << " | " << t.icon << " | " << t.title << "}";
}

// An answer that is not an array gives an empty strip and not an exception, so callers can poll
// this while the page is busy.
std::vector<StripTab> strip(const Browser& b) {
  auto r = page_eval(b, "main", R"(
      return [...document.querySelectorAll('#tabrow .tab')].map(t =>
          [t.className, t.children[0].textContent, t.children[1].textContent]);)");
  std::vector<StripTab> out;
  if (!r.is_array()) return out;
  for (const auto& t : r) out.push_back({t[0], t[1], t[2]});
  return out;
}

// Gives an empty string for an empty strip, so it too can be polled without a check.
std::string first_title(const Browser& b) {
  auto tabs = strip(b);
  return tabs.empty() ? "" : tabs[0].title;
}

// The strip is redrawn after the backend has handled a command, so tests wait for the expected
// count before they look at the tabs themselves.
bool strip_has(const Browser& b, std::size_t count) {
  return wait_until([&] { return strip(b).size() == count; });
}

// The address field's text and the title line's.
json field(const Browser& b) {
  // Both texts are read in one script, so they belong to the same moment.
  return page_eval(b, "main", R"(return [document.getElementById('url').value,
                                         document.getElementById('ttl').textContent])");
}

bool menu_open(const Browser& b) {
  return page_eval(b, "main", "return !!document.getElementById('kmenu')") == true;
}

// Opens the menu and waits past the delay of its outside-click listener.
void open_menu(const Browser& b) {
  // The asserts return from this function when they fail, which gtest allows only in functions
  // returning void.
  ASSERT_TRUE(click(b, ".nav button", "☰"));
  ASSERT_TRUE(menu_open(b));
  pump_for(100ms);
}

// Starts each test with a browser whose first tab is ready and whose main page has its calls
// recorded. Recording begins after that wait, so calls made during the wait do not appear in a
// test's first list.
class ChromePage : public ::testing::Test {
 protected:
  void SetUp() override {
    wait_for_first_tab(browser);
    record_requests(browser, "main");
  }
  // Taking the calls also empties the list. A bare sent() in a test is therefore a step of its
  // own: it discards calls that the next check should not see.
  json sent() { return take_requests(browser, "main"); }

  Browser browser;
};

TEST_F(ChromePage, PlusOpensANewActiveTabThatTheStripShows) {
  ASSERT_TRUE(click(browser, "#tabrow .ntb"));
  // Exactly one call is expected, so a second create_tab from the same click would fail here
  // before any tab is counted.
  EXPECT_EQ(sent(), json::array({request("create_tab", kNewTabArgs)}));
  ASSERT_TRUE(strip_has(browser, 2));
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-2");
  // The extra parentheses keep the macro from splitting the brace list at its commas.
  EXPECT_EQ(strip(browser),
            (std::vector<StripTab>{{"tab", "🌐", "New Tab"}, {"tab on", "🌐", "New Tab"}}));
  // The strip is redrawn with the new tab, and the + button has to end up behind it.
  EXPECT_EQ(
      page_eval(browser, "main", "return document.getElementById('tabrow').lastElementChild.id"),
      "ntb");
  EXPECT_TRUE(wait_for_page(browser, "tab-2", app_page("newtab.html")));
  // Both conditions are checked together, so the wait ends when the new page has replaced the old
  // one and not while both are showing.
  EXPECT_TRUE(
      wait_until([&] { return is_visible(browser, "tab-2") && !is_visible(browser, "tab-1"); }));
  EXPECT_EQ(field(browser), json::array({"", "New Tab"})) << "kalmora://newtab shows as empty";
}

TEST_F(ChromePage, ClickingATabSwitchesToItAndItsCloseMarkClosesOnlyThatTab) {
  ASSERT_TRUE(click(browser, "#tabrow .ntb"));
  ASSERT_TRUE(strip_has(browser, 2));
  // Discards the create_tab call made by the setup above.
  sent();

  ASSERT_TRUE(click(browser, "#tabrow .tab:nth-child(1)"));
  EXPECT_EQ(sent(), json::array({request("switch_tab", {{"tabId", "tab-1"}})}));
  EXPECT_TRUE(wait_until([&] {
    auto tabs = strip(browser);
    return !tabs.empty() && tabs[0].cls == "tab on";
  }));
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-1");
  EXPECT_EQ(field(browser), json::array({"kalmora://eula", "New Tab"}));
  EXPECT_TRUE(
      wait_until([&] { return is_visible(browser, "tab-1") && !is_visible(browser, "tab-2"); }));

  // The close mark lies inside the tab element, so a click that bubbled up would add a switch_tab
  // call to the list checked next.
  ASSERT_TRUE(click(browser, "#tabrow .tab:nth-child(2) .tc"));
  EXPECT_EQ(sent(), json::array({request("close_tab", {{"tabId", "tab-2"}})}))
      << "the close mark's click does not reach its tab";
  ASSERT_TRUE(strip_has(browser, 1));
  EXPECT_EQ(strip(browser), (std::vector<StripTab>{{"tab on", "🌐", "New Tab"}}));
  // The native window has to go as well, not just the entry in the strip.
  EXPECT_FALSE(browser.app().get_window("tab-2").has_value());
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-1");
}

// Adds a loopback server with two small pages for the tests that need real addresses. gtest
// constructs the fixture before it calls SetUp, so the pages are being served before any test
// navigates.
class ChromePageWithServer : public ChromePage {
 protected:
  ChromePageWithServer() {
    server.serve("/a.html", "<!doctype html><title>A</title><p>page a");
    server.serve("/b.html", "<!doctype html><title>B</title><p>page b");
  }
  // Includes the port, because this is also the title the strip shows for a page from this server.
  std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }
  std::string page(const std::string& name) const { return "http://" + host() + "/" + name; }

  // Enter in the address field holding `text`; gives whether the field still
  // has the focus afterwards.
  json enter(const std::string& text) {
    // The key event is handled before dispatchEvent returns, so the focus can be read in the same
    // script. The result stays json, so a failed evaluation is not mistaken for false.
    return page_eval(browser, "main",
                     "const u = document.getElementById('url'); u.value = " + js(text) + ";" + R"(
        u.focus();
        u.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
        return document.activeElement === u;)");
  }

  LoopbackServer server;
};

// Follows the same text through both sides: the page passes on the two spaces at each end, and the
// backend stores the address without them.
TEST_F(ChromePageWithServer, EnterSendsTheTypedTextUntrimmedAndTheTabShowsIt) {
  // Kept for its title line, which must still be the same after the navigation.
  const json before = field(browser);
  const std::string typed = "  " + page("a.html") + "  ";
  mark_page(browser, "tab-1");
  EXPECT_EQ(enter(typed), false) << "the field loses the focus";
  EXPECT_EQ(sent(), json::array({request("navigate_tab", {{"url", typed}})}));

  EXPECT_TRUE(wait_for_page(browser, "tab-1", page("a.html")));
  // The tab takes the host and port as its title, although the page itself is called "A".
  EXPECT_TRUE(wait_until([&] { return first_title(browser) == host(); }));
  EXPECT_EQ(tabs_of(browser)[0]["url"], page("a.html")) << "the backend trims";
  // Only a switch refreshes the field and the title line.
  EXPECT_EQ(field(browser), json::array({typed, before[1]}));
}

TEST_F(ChromePage, EnterInAnEmptyFieldSendsTheEmptyText) {
  record_requests(browser, "main", /*hold=*/true);  // the backend would open the search site
  EXPECT_EQ(page_eval(browser, "main", R"(
      const u = document.getElementById('url'); u.value = ''; u.focus();
      u.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
      return document.activeElement === u;)"),
            false);
  // The page makes the call even for empty text and leaves its meaning to the backend.
  EXPECT_EQ(sent(), json::array({request("navigate_tab", {{"url", ""}})}));
}

TEST_F(ChromePageWithServer, BackForwardAndReloadActOnTheActiveTabsPage) {
  ASSERT_EQ(query(browser, "navigate_tab", {{"url", page("a.html")}}), nullptr);
  ASSERT_TRUE(wait_for_page(browser, "tab-1", page("a.html")));
  // The page leaves by itself, which gives the web view an entry to go back to. The timeout lets
  // the script return its answer before the page is replaced.
  ASSERT_TRUE(browser.eval("tab-1", "setTimeout(() => location.href = 'b.html'); return true"));
  ASSERT_TRUE(wait_for_url(browser, "tab-1", page("b.html")));

  ASSERT_TRUE(click(browser, ".nav .nb", "←"));
  EXPECT_TRUE(wait_for_url(browser, "tab-1", page("a.html")));
  ASSERT_TRUE(click(browser, ".nav .nb", "→"));
  EXPECT_TRUE(wait_for_url(browser, "tab-1", page("b.html")));
  // The load must be finished before the mark is set, or the mark might not land in the document
  // that is about to be reloaded.
  ASSERT_TRUE(browser.wait_for_load("tab-1"));
  // A reload keeps the address, so the disappearance of this mark is what tells the new document
  // from the old one.
  mark_page(browser, "tab-1");
  ASSERT_TRUE(click(browser, ".nav .nb", "↻"));
  EXPECT_TRUE(wait_for_page(browser, "tab-1", page("b.html"))) << "a fresh load of the same page";

  // The three calls carry no tab id; the backend applies them to the active tab. The first
  // navigation is absent because the test asked for it, not the page.
  EXPECT_EQ(sent(), json::array({request("tab_go_back"), request("tab_go_forward"),
                                 request("tab_reload")}));
}

TEST_F(ChromePageWithServer, StarBookmarksTheActiveTabAndNothingWithoutOne) {
  ASSERT_EQ(query(browser, "navigate_tab", {{"url", page("a.html")}}), nullptr);
  // The star sends the page's own copy of the tab's title and address, so that copy has to be up
  // to date before the click.
  ASSERT_TRUE(wait_until([&] { return first_title(browser) == host(); }));

  ASSERT_TRUE(click(browser, ".nav .bb", "☆"));
  const json expected = {{"title", host()}, {"url", page("a.html")}};
  EXPECT_EQ(sent(), json::array({request("add_bookmark", expected)}));
  ASSERT_TRUE(wait_until([&] { return query(browser, "get_bookmarks").size() == 1; }));
  json bookmark = query(browser, "get_bookmarks")[0];
  EXPECT_EQ(bookmark["title"], host());
  EXPECT_EQ(bookmark["url"], page("a.html"));

  // An update that names no active tab leaves the star without a target.
  ASSERT_TRUE(browser.eval("main", "onTabsUpdated({tabs: tabs}); return true"));
  ASSERT_TRUE(click(browser, ".nav .bb", "☆"));
  EXPECT_EQ(sent(), json::array());
  // Gives a bookmark added by mistake time to arrive before they are counted.
  pump_for(200ms);
  EXPECT_EQ(query(browser, "get_bookmarks").size(), 1u);
}

TEST_F(ChromePage, AiButtonOpensTheChatOnEverySecondPressStartingWithTheFirst) {
  // The button works as a switch: presses one and three open a chat, while two and four send
  // nothing at all.
  const std::vector<json> expected = {json::array({request("create_tab", kAiArgs)}), json::array(),
                                      json::array({request("create_tab", kAiArgs)}), json::array()};
  for (std::size_t press = 0; press < expected.size(); ++press) {
    ASSERT_TRUE(click(browser, ".nav .bb.ai", "⚡AI"));
    EXPECT_EQ(sent(), expected[press]) << "press " << press + 1;
  }
  // One tab from the start and one for each of the two presses that opened a chat.
  ASSERT_TRUE(strip_has(browser, 3));
  json tabs = tabs_of(browser);
  EXPECT_EQ(tabs[1]["url"], "kalmora://ai");
  EXPECT_EQ(tabs[2]["url"], "kalmora://ai");
  EXPECT_EQ(tabs[2]["incognito"], false);
}

TEST_F(ChromePage, EveryMenuEntrySendsItsCommandAndClosesTheMenu) {
  // Builds the expected call for entries that open a tab; incognito is named even when false
  // because the page always sends it with create_tab here.
  auto create = [](const char* url, bool incognito = false) {
    return request("create_tab", {{"url", url}, {"incognito", incognito}});
  };
  const struct {
    const char* label;
    json expected;
  } entries[] = {
      {"➕ New Tab", create("kalmora://newtab")},
      {"🕶 Incognito Tab", create("kalmora://newtab", true)},
      {"⚡ AI Quorvane", create("kalmora://ai")},
      {"🎮 Play Games — Free!", create("kalmora://games")},
      {"🏠 Home", create("kalmora://newtab")},
      {"⚙ Engine Settings", request("navigate_tab", {{"url", "kalmora://engine"}})},
      {"🧪 Run Auto Tests", create("kalmora://test")},
      {"ℹ About KalmoraAI", create("kalmora://about")},
  };
  // Seven entries open a tab and Engine Settings navigates the active one, so the count runs from
  // 1 to 8.
  std::size_t tab_count = 1;
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.label);
    open_menu(browser);
    // Opening the menu asks for the engine status. Taking that call here leaves the entry's own
    // call alone in the next list.
    EXPECT_EQ(sent(), json::array({request("get_engine_status")}));
    ASSERT_TRUE(click_entry(browser, entry.label));
    EXPECT_EQ(sent(), json::array({entry.expected}));
    EXPECT_FALSE(menu_open(browser));
    // Each command's effect before the next entry, so the tabs come in order.
    if (entry.expected["cmd"] == "create_tab") ++tab_count;
    // Also waits after Engine Settings, where the count stays the same and the check passes at
    // once.
    ASSERT_TRUE(strip_has(browser, tab_count));
  }

  // Reads the result from the backend in tab order, as a second check on what the calls really
  // did.
  json urls = json::array();
  for (const auto& tab : tabs_of(browser)) urls.push_back({tab["url"], tab["incognito"]});
  EXPECT_EQ(urls, json::parse(R"([["kalmora://eula", false], ["kalmora://newtab", false],
      ["kalmora://newtab", true], ["kalmora://ai", false], ["kalmora://games", false],
      ["kalmora://engine", false], ["kalmora://test", false], ["kalmora://about", false]])"))
      << "Engine Settings replaced the active Home tab";
}

TEST_F(ChromePage, MenuShowsItsEntriesAndTheEngineStatusAndStaysOpenAfterAClickInside) {
  open_menu(browser);
  // Reduces each child to a word or to its parts joined with " / ", so separators, shortcuts and
  // order are checked in one go. The last line has no child elements, so it shows as "(status)"
  // whatever its text is at that moment.
  EXPECT_EQ(page_eval(browser, "main", R"(
      return [...document.getElementById('kmenu').children].map(c =>
          c.className === 'sep' ? '---' :
          c.children.length ? [...c.children].map(s => s.textContent).join(' / ') : '(status)');)"),
            json::parse(R"js(["➕ New Tab / Ctrl+T", "🕶 Incognito Tab / Ctrl+Shift+N", "---",
                "⚡ AI Quorvane", "🎮 Play Games — Free!", "🏠 Home", "---", "⚙ Engine Settings",
                "🧪 Run Auto Tests", "ℹ About KalmoraAI", "---", "(status)"])js"));
  // Measured from the right edge of the window, so the expected numbers do not depend on how wide
  // the window is.
  EXPECT_EQ(page_eval(browser, "main", R"(
      const r = document.getElementById('kmenu').getBoundingClientRect();
      return [r.top, innerWidth - r.right, r.width];)"),
            json::array({82, 6, 240}));

  // The status line from the backend's own answer.
  json status = json::parse(query(browser, "get_engine_status").get<std::string>());
  // Builds the text from what the backend reports, so the test holds whether or not Servo is
  // compiled in. An active webview without Servo gives "Engine: 🌐 Webview | Servo: ❌ not
  // compiled".
  std::string line =
      std::string("Engine: ") + (status["active"] == "servo" ? "🧩 Servo" : "🌐 Webview") +
      " | Servo: " + (status["servo_compiled"] == true ? "✅ compiled" : "❌ not compiled");
  // The menu appears before the status has arrived, so the line changes a little later.
  EXPECT_TRUE(wait_until([&] {
    return page_eval(browser, "main", "return document.getElementById('miEngine').textContent") ==
           line;
  })) << line;
  // Discards the status request from opening the menu, so that the final check can expect an empty
  // list.
  sent();

  // The first click, inside, uses up the outside listener.
  ASSERT_TRUE(click(browser, "#miEngine"));
  EXPECT_TRUE(menu_open(browser));
  ASSERT_TRUE(click(browser, "#ttl"));
  EXPECT_TRUE(menu_open(browser)) << "the one-time listener went with the first click";
  ASSERT_TRUE(click(browser, ".nav button", "☰"));
  EXPECT_FALSE(menu_open(browser)) << "☰ closes an open menu";
  EXPECT_EQ(sent(), json::array()) << "closing asks nothing of the backend";
}

// A single click has to do two things: close the menu, and open the tab that its target stands
// for.
TEST_F(ChromePage, AClickOutsideClosesTheMenuAndStillDoesItsOwnAction) {
  open_menu(browser);
  sent();
  ASSERT_TRUE(click(browser, "#tabrow .ntb"));
  EXPECT_FALSE(menu_open(browser));
  EXPECT_EQ(sent(), json::array({request("create_tab", kNewTabArgs)}));

  // Opened again because closing used up the one-time listener. The title line sends nothing, so
  // this part is about closing alone.
  open_menu(browser);
  ASSERT_TRUE(click(browser, "#ttl"));
  EXPECT_FALSE(menu_open(browser));
}

TEST_F(ChromePage, ShortcutsSendTheirCommandsAndOthersPassThrough) {
  record_requests(browser, "main", /*hold=*/true);  // the page's side alone
  ASSERT_TRUE(browser.eval("main", "document.getElementById('url').value = 'typed'; return true"));
  // The rows share one page and run in order. That matters for the AI shortcut, which like the
  // button acts on every second press: the first Z opens a chat, the next sends nothing and the
  // third opens one again.
  const struct {
    const char* name;
    const char* key;
    bool ctrl, shift, alt;
    // Holds the expected call or an empty array. Compilers differ on whether braces around a
    // single json value make an array or just copy the value, which is why the comparison in the
    // loop accepts both forms.
    json expected;
    // Whether the page cancels the key's default action. A key that is not one of its shortcuts
    // must be left to the web engine.
    bool handled;
  } cases[] = {
      {"Ctrl+T", "t", true, false, false, {request("create_tab", kNewTabArgs)}, true},
      {"Ctrl+W", "w", true, false, false, {request("close_tab", {{"tabId", "tab-1"}})}, true},
      {"Ctrl+L", "l", true, false, false, json::array(), true},
      {"Ctrl+R", "r", true, false, false, {request("tab_reload")}, true},
      {"F5", "F5", false, false, false, {request("tab_reload")}, true},
      {"Ctrl+Shift+F5", "F5", true, true, false, {request("tab_reload")}, true},
      {"Alt+F5", "F5", false, false, true, {request("tab_reload")}, true},
      {"Ctrl+Shift+N",
       "N",
       true,
       true,
       false,
       {request("create_tab", {{"url", "kalmora://newtab"}, {"incognito", true}})},
       true},
      {"Ctrl+Shift+Z", "Z", true, true, false, {request("create_tab", kAiArgs)}, true},
      {"Ctrl+Shift+z, second press", "z", true, true, false, json::array(), true},
      {"Ctrl+Shift+z, third press", "z", true, true, false, {request("create_tab", kAiArgs)}, true},
      {"Ctrl+Shift+T", "T", true, true, false, json::array(), false},
      {"Ctrl+N", "n", true, false, false, json::array(), false},
      {"T alone", "t", false, false, false, json::array(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json press = page_eval(browser, "main",
                           "const e = new KeyboardEvent('keydown', {key: " + js(c.key) +
                               ", ctrlKey: " + (c.ctrl ? "true" : "false") +
                               ", shiftKey: " + (c.shift ? "true" : "false") +
                               ", altKey: " + (c.alt ? "true" : "false") + R"(,
          bubbles: true, cancelable: true});
          document.body.dispatchEvent(e);
          return e.defaultPrevented;)");
    EXPECT_EQ(press, c.handled);
    // Wraps a bare call into a one-element list, and leaves the table's arrays as they are.
    EXPECT_EQ(sent(), c.expected.is_array() ? c.expected : json::array({c.expected}));
  }
  // Ctrl+L focused the field and selected its text.
  EXPECT_EQ(page_eval(browser, "main", R"(const u = document.getElementById('url');
      return [document.activeElement === u, u.selectionStart, u.selectionEnd];)"),
            json::array({true, 0, 5}));

  // Without an active tab Ctrl+W has nothing to close.
  ASSERT_TRUE(browser.eval("main", "onTabsUpdated({tabs: tabs}); return true"));
  // The key still counts as handled, so the default action is cancelled even though no call goes
  // out.
  EXPECT_EQ(page_eval(browser, "main", R"(
      const e = new KeyboardEvent('keydown', {key: 'w', ctrlKey: true, bubbles: true, cancelable: true});
      document.dispatchEvent(e);
      return e.defaultPrevented;)"),
            true);
  EXPECT_EQ(sent(), json::array());
}

// The table test above holds its calls back; here they go through, so the tab and its window
// really appear and disappear.
TEST_F(ChromePage, CtrlTOpensATabAndCtrlWClosesTheActiveOne) {
  auto press = [&](const char* key) {
    return browser.eval(
        "main", std::string("document.dispatchEvent(new KeyboardEvent('keydown', ") + "{key: '" +
                    key + "', ctrlKey: true, bubbles: true, " +
                    "cancelable: true})); return true;");
  };
  ASSERT_TRUE(press("t"));
  ASSERT_TRUE(strip_has(browser, 2));
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-2");
  ASSERT_TRUE(press("w"));
  ASSERT_TRUE(strip_has(browser, 1));
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-1");
  EXPECT_FALSE(browser.app().get_window("tab-2").has_value());
}

// A key press and release delivered to the main window's web view.
void press_key(guint keyval, GdkModifierType mods = GdkModifierType(0)) {
  press_key_in("main", keyval, mods);
}

// Scripted key events skip the toolkit, so this test sends the keys through the native window to
// the web view.
TEST_F(ChromePage, KeyPressesFromTheWindowSystemReachTheFieldAndTheShortcuts) {
  record_requests(browser, "main", /*hold=*/true);  // the page's side alone
  // GTK delivers key presses to the widget with the focus, and without this the web view might not
  // be it.
  gtk_widget_grab_focus(GTK_WIDGET(shell::WindowRegistry::instance().native("main")->webview));
  // Each step's calls, once the first has come and the rest had time to.
  auto calls = [&] {
    wait_until([&] { return page_eval(browser, "main", "return window.__sent.length") != 0; }, 5s);
    pump_for(200ms);
    return sent();
  };

  // Ctrl+L selects the field's text, so typing replaces it.
  ASSERT_EQ(field(browser)[0], "kalmora://eula");
  press_key(GDK_KEY_l, GDK_CONTROL_MASK);
  // Each character becomes a key press of its own. The leading space is typed on purpose and must
  // still be there in the call.
  for (char c : std::string(" kalmora://ai")) press_key(gdk_unicode_to_keyval(guint32(c)));
  press_key(GDK_KEY_Return);
  EXPECT_EQ(calls(), json::array({request("navigate_tab", {{"url", " kalmora://ai"}})}));

  press_key(GDK_KEY_t, GDK_CONTROL_MASK);
  EXPECT_EQ(calls(), json::array({request("create_tab", kNewTabArgs)}));
  press_key(GDK_KEY_Z, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_EQ(calls(), json::array({request("create_tab", kAiArgs)}));
  // These two keys send nothing, so there is no call of theirs to wait for. F5 follows as the end
  // marker: when its call arrives alone, the earlier two had their chance and made none.
  press_key(GDK_KEY_T, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  press_key(GDK_KEY_n, GDK_CONTROL_MASK);
  press_key(GDK_KEY_F5, GDK_SHIFT_MASK);
  EXPECT_EQ(calls(), json::array({request("tab_reload")})) << "Ctrl+Shift+T and Ctrl+N do nothing";
}

// Calls the page's own callback with invented tabs, which allows titles and combinations that the
// backend would not readily produce.
TEST_F(ChromePage, TabsUpdatedRedrawsTheStripWithClassesAndEscapedTitles) {
  record_requests(browser, "main", /*hold=*/true);  // the ids below are made up
  ASSERT_TRUE(browser.eval("main", "document.getElementById('url').value = 'typed'; return true"));
  const json before = field(browser);
  ASSERT_TRUE(browser.eval("main", R"(onTabsUpdated({active: 'b', tabs: [
      {id: 'a', url: 'http://x/', title: '<b>Tom & Jerry</b>', incognito: false},
      {id: 'b', url: 'kalmora://newtab', title: 'Private', incognito: true},
      {id: 'c', url: 'kalmora://ai', incognito: true}]}); return true)"));
  // The third tab comes without a title and must show an empty one, not the word "undefined".
  EXPECT_EQ(strip(browser), (std::vector<StripTab>{{"tab", "🌐", "<b>Tom & Jerry</b>"},
                                                   {"tab on inc", "🕶", "Private"},
                                                   {"tab inc", "🕶", ""}}));
  // The title's b tags must not have become elements, so a search for them finds none.
  EXPECT_EQ(page_eval(browser, "main", R"(const row = document.getElementById('tabrow');
      return [row.querySelectorAll('b').length, row.lastElementChild.id];)"),
            json::array({0, "ntb"}))
      << "markup in a title stays text; the + button comes last";
  // An active incognito tab: the active background with the violet border.
  EXPECT_EQ(
      page_eval(browser, "main", R"(const s = getComputedStyle(document.querySelector('.tab.on'));
      return [s.backgroundColor, s.borderTopColor, s.borderLeftColor];)"),
      json::array({"rgb(26, 31, 53)", "rgb(108, 92, 231)", "rgb(108, 92, 231)"}));
  EXPECT_EQ(field(browser), before) << "the update leaves the field and the title line";

  // The made-up ids come back in the calls, which shows that each element acts on the tab it was
  // drawn for.
  ASSERT_TRUE(click(browser, "#tabrow .tab:nth-child(1)"));
  ASSERT_TRUE(click(browser, "#tabrow .tab:nth-child(3) .tc"));
  EXPECT_EQ(sent(), json::array({request("switch_tab", {{"tabId", "a"}}),
                                 request("close_tab", {{"tabId", "c"}})}));

  ASSERT_TRUE(browser.eval("main", "onTabsUpdated({tabs: [{id: 'a', title: 'A'}]}); return true"));
  EXPECT_EQ(strip(browser), (std::vector<StripTab>{{"tab", "🌐", "A"}})) << "no active tab";
  // An update without a list of tabs is treated as an empty one: the strip is cleared and the +
  // button stays.
  ASSERT_TRUE(browser.eval("main", "onTabsUpdated({}); return true"));
  EXPECT_EQ(page_eval(browser, "main", R"(const row = document.getElementById('tabrow');
      return [row.children.length, row.lastElementChild.id];)"),
            json::array({1, "ntb"}));
}

// The cases run in order on one page. The last passes null, which must change nothing, so it
// expects the values of the case before it.
TEST_F(ChromePage, TabSwitchedSetsTheAddressFieldAndTheTitleLine) {
  const auto before = strip(browser);
  const struct {
    const char* tab;
    json shown;
  } cases[] = {
      {"{id: 'x', url: 'kalmora://newtab', title: 'New Tab'}", {"", "New Tab"}},
      {"{id: 'x', url: 'kalmora://ai', title: ''}", {"kalmora://ai", "KalmoraAI Browser"}},
      {"{id: 'x', url: 'http://a.test/p', title: 'A & B'}", {"http://a.test/p", "A & B"}},
      {"null", {"http://a.test/p", "A & B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tab);
    ASSERT_TRUE(browser.eval("main", std::string("onTabSwitched(") + c.tab + "); return true"));
    // The new tab address shows as an empty field, and an empty title falls back to the browser's
    // name.
    EXPECT_EQ(field(browser), c.shown);
  }
  EXPECT_EQ(strip(browser), before) << "the strip waits for onTabsUpdated";
  EXPECT_EQ(sent(), json::array());
}

TEST_F(ChromePage, WithoutThePageApiCallsResolveWithNullAndNothingIsWritten) {
  // The page API and the bridge serve top frames only: a frame has neither.
  EXPECT_EQ(page_eval(browser, "main", R"(
      const f = document.createElement('iframe');
      f.src = 'shell.html';
      await new Promise(r => { f.onload = r; document.body.appendChild(f); });
      const w = f.contentWindow, written = [];
      for (const k of ['log', 'info', 'warn', 'error', 'debug']) w.console[k] = () => written.push(k);
      const answers = [await w.inv('get_tabs', {}), await w.newTab(), await w.doReload()];
      w.showMenu();
      await new Promise(r => setTimeout(r, 200));
      const status = w.document.getElementById('miEngine').textContent;
      f.remove();
      return {api: typeof w.__APP__, answers, written, status};)"),
            json::parse(R"({"api": "undefined", "answers": [null, null, null], "written": [],
                            "status": "Loading engine..."})"));
  // The calls made inside the frame were answered there and never reached the recorder of the main
  // page.
  EXPECT_EQ(sent(), json::array());
  EXPECT_EQ(tabs_of(browser).size(), 1u);
}

// Gives null when no window has this label or it has no native window yet, so callers that may run
// early have to check.
GdkWindow* gdk_window_of(const std::string& label) {
  shell::NativeWindow* n = shell::WindowRegistry::instance().native(label);
  return n && n->window ? gtk_widget_get_window(n->window) : nullptr;
}

struct ScreenPoint {
  int x, y;
};

// Whether the screen point lies in the shape of window `label`, for drawing
// (bounding) and for the mouse (input) alike.
bool in_shape(const std::string& label, ScreenPoint p) {
  // Returns true only if one rectangle in each of the two shapes covers the point. A missing
  // window counts as not covering, so a negative answer alone does not show that the window
  // exists.
  GdkWindow* window = gdk_window_of(label);
  if (!window) return false;
  int ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  // Shape rectangles are relative to the window, so the point has to be moved from screen to
  // window coordinates first.
  const int x = p.x - ox, y = p.y - oy;
  Display* display = gdk_x11_display_get_xdisplay(gdk_window_get_display(window));
  for (int kind : {ShapeBounding, ShapeInput}) {
    int count = 0, ordering = 0;
    XRectangle* rects =
        XShapeGetRectangles(display, gdk_x11_window_get_xid(window), kind, &count, &ordering);
    bool inside = false;
    // The right and bottom edges are exclusive: a rectangle at 0 with width 10 covers 0 to 9. This
    // keeps a point on a shared edge from belonging to both neighbours.
    for (int i = 0; i < count; ++i)
      inside = inside || (x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
                          y < rects[i].y + rects[i].height);
    // Xlib allocates the list and the caller has to free it; there may be none when the shape is
    // empty.
    if (rects) XFree(rects);
    if (!inside) return false;
  }
  return true;
}

// The tab's page is a window of its own above the main window, so a menu drawn in the main page
// can be seen only where the tab's window is cut away. The test therefore examines that window's
// shape.
TEST_F(ChromePage, MenuShowsOverTheTabPage) {
  ASSERT_TRUE(click(browser, "#tabrow .ntb"));
  ASSERT_TRUE(strip_has(browser, 2));
  ASSERT_TRUE(wait_for_page(browser, "tab-2", app_page("newtab.html")));
  // The shape is worth examining only once the tab's window is on the screen.
  ASSERT_TRUE(wait_until([&] { return is_visible(browser, "tab-2"); }));
  open_menu(browser);

  json box = page_eval(browser, "main", R"(
      const r = document.getElementById('kmenu').getBoundingClientRect();
      return [r.left, r.top, r.height];)");
  ASSERT_TRUE(box.is_array()) << box;
  int ox = 0, oy = 0;
  gdk_window_get_origin(gdk_window_of("main"), &ox, &oy);
  const int scale = gdk_window_get_scale_factor(gdk_window_of("main"));
  // On the panel's left border, well below the band, where the tab's page
  // would otherwise be; and beside the panel, where the page shows.
  const ScreenPoint border{ox + int(box[0].get<double>()) * scale,
                           oy + int(box[1].get<double>() + box[2].get<double>() / 2) * scale};
  // Lies 30 units to the left of the panel at the same height. With the panel's top at 82 and a
  // height of 300, both points are 232 below the window's top.
  const ScreenPoint beside{border.x - 30 * scale, border.y};
  // Makes sure that the point lies below the toolbar, in the area the tab's window would cover.
  // Higher up, an uncovered point would prove nothing.
  ASSERT_GT(border.y, oy + 84 * scale);
  EXPECT_TRUE(wait_until([&] { return !in_shape("tab-2", border); }, 5s))
      << "the tab window leaves the panel uncovered";
  // Also shows that the window is still there and was cut only at the panel, because in_shape() is
  // false for a missing or hidden-away window too.
  EXPECT_TRUE(in_shape("tab-2", beside));

  // For people to look at. Windows of tests running beside this one may
  // cover it, so the colours only time the picture.
  browser.app().get_window("main")->focus();
  // The result is deliberately not checked: after ten seconds the picture is taken as things
  // stand.
  wait_until(
      [&] {
        return screen_pixel(border.x, border.y) == 0x1e293bu &&
               screen_pixel(beside.x, beside.y) == 0x0a0f1cu;
      },
      10s);
  // Relative to the working directory; an existing directory is not an error.
  std::filesystem::create_directories("screenshots");
  screenshot("screenshots/chrome-menu.png");
}

TEST_F(ChromePage, WindowButtonsMaximiseRestoreAndMinimiseTheMainWindow) {
  auto main = *browser.app().get_window("main");
  // The query can fail, so its value is read only when there is one.
  auto maximized = [&] {
    auto m = main.is_maximized();
    return m && m.value();
  };
  ASSERT_FALSE(maximized());
  ASSERT_TRUE(click(browser, ".tbar .wbtn", "□"));
  // The window manager carries out such requests in its own time, so each change of state is
  // polled for up to five seconds.
  EXPECT_TRUE(wait_until(maximized, 5s));
  // The same button restores the window, so its effect depends on the state left by the first
  // click.
  ASSERT_TRUE(click(browser, ".tbar .wbtn", "□"));
  EXPECT_TRUE(wait_until([&] { return !maximized(); }, 5s));
  ASSERT_TRUE(click(browser, ".tbar .wbtn", "─"));
  EXPECT_TRUE(wait_until(
      [&] {
        auto m = main.is_minimized();
        return m && m.value();
      },
      5s));
}

}  // namespace
}  // namespace kalmora::testing
