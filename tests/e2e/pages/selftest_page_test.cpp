// The self-test page, opened from the chrome's menu as a user opens it: full
// runs and their summary, the section buttons, Clear, a press during a run,
// the page without the bridge (in a frame), and the key scan.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"
#include "pages/page_assets.h"

namespace kalmora::testing {
namespace {

const std::string kTestPage = app_page("test.html");
const std::string kTerms = app_page("eula.html");
// The text the page's own inv rejects with when window.__APP__ is absent; the page appends it to
// its failure lines.
const std::string kNoBridge = "Kalmora Shell IPC bridge not available (window.__APP__ missing)";

// These prefixes are compared character for character, spaces included. log_of repeats the same
// two literals in its script to pick out the lines, so a change here has to be made there too.
const char* const kFail = "  ❌ FAIL  ";
const char* const kWarn = "  ⚠ WARN  ";

// The file is a path below the asset root without a leading slash, and the name is the text the
// page looks for in that file's title.
struct Game {
  const char* file;
  const char* name;
};

// The twelve games the page checks.
const Game kGames[] = {
    {"games/memory-match.html", "Memory Match"},   {"games/sliding-puzzle.html", "Sliding Puzzle"},
    {"games/color-sort.html", "Color Sort"},       {"games/snake.html", "Snake"},
    {"games/brick-breaker.html", "Brick Breaker"}, {"games/flappy-jump.html", "Flappy Jump"},
    {"games/math-quiz.html", "Math Challenge"},    {"games/word-scramble.html", "Word Scramble"},
    {"games/typing-race.html", "Typing Race"},     {"games/pixel-art.html", "Pixel Art"},
    {"games/music-maker.html", "Music Maker"},     {"games/tic-tac-toe.html", "Tic Tac Toe"},
};

// Asks the asset table linked into the test, whose keys begin with a slash, so the expected
// failures follow what this build really contains.
bool has_asset(const std::string& file) { return page_asset("/" + file).has_value(); }

// The failures that the pages missing from this build explain: the three
// legal documents always, a game or the AI page only while it is not built.
json missing_page_failures(const std::string& section) {
  // The order of the entries matters, since callers compare the result with the log as an array:
  // games in the order of kGames, then the legal documents, then the AI page. For "all" the list
  // holds 3 entries when the games and the AI page are built, and 3 + 12 + 3 = 18 when none of
  // them is.
  json out = json::array();
  if (section == "games" || section == "all")
    for (const Game& g : kGames)
      if (!has_asset(g.file))
        out.push_back(kFail + std::string("Game file NOT FOUND (no \"") + g.name +
                      "\" in its title): " + g.file);
  if (section == "legal" || section == "all") {
    out.push_back(std::string(kFail) +
                  "Terms of Service MISSING required terms: AI Output, limitation of liability, "
                  "Kalmora Softworks Ltd, United Kingdom");
    out.push_back(std::string(kFail) +
                  "Privacy Policy MISSING required terms: data, privacy, API keys, local");
    out.push_back(
        std::string(kFail) +
        "AI Disclaimer MISSING required terms: AI-generated, Trust Score, hallucin, verify");
    // One absent file costs three failures, because the page checks the AI page for three separate
    // things.
    if (!has_asset("ai.html"))
      for (const char* m :
           {"AI page MISSING disclaimer bar", "AI page MISSING result confirmation gate",
            "AI page MISSING Show Results button"})
        out.push_back(kFail + std::string(m));
  }
  return out;
}

// Braces around plain strings give a json array here, not an object, so this compares directly
// with the warnings list of log_of. The inv line comes before the esc line, as in the log.
const json kDuplicateWarnings = {
    std::string(kWarn) +
        "Duplicate function \"inv\" in: shell, ai, eula, engine (SAFE — each page "
        "has its own copy, pages never load together)",
    std::string(kWarn) +
        "Duplicate function \"esc\" in: shell, ai (SAFE — each page has its own copy, pages "
        "never load together)"};

// The log of `window` (an expression in the page of `label`) as lines, its
// failure and warning lines, its headings and the four boxes.
json log_of(const Browser& b, const std::string& label, const std::string& window = "window") {
  // The window expression is pasted into the script unquoted, which lets a caller name a frame's
  // window. Splitting an empty log yields one empty string, so a cleared log reads as [""] and not
  // as [].
  return page_eval(b, label, "const w = " + window + ";" + R"(
      const d = w.document;
      const lines = d.getElementById('log').textContent.split('\n');
      return {
        lines,
        failures: lines.filter(l => l.startsWith('  ❌ FAIL  ')),
        warnings: lines.filter(l => l.startsWith('  ⚠ WARN  ')),
        headings: [...d.querySelectorAll('#log .hd')].map(h => h.textContent),
        boxes: ['sPass', 'sFail', 'sWarn', 'sTotal'].map(id => d.getElementById(id).textContent),
        running: w.running,
      };)");
}

// Compares whole lines, prefix and spacing included; a line that merely contains the text does not
// count.
bool has_line(const json& log, const std::string& text) {
  for (const auto& l : log["lines"])
    if (l == text) return true;
  return false;
}

// Opens the self-test page in tab-2 and leaves tab-1 marked behind it. A test presses a button,
// which returns while the run may still be going, and then calls finish to wait for the end and
// read the log.
class SelfTestPage : public ::testing::Test {
 protected:
  void SetUp() override {
    wait_for_first_tab(browser);
    // The mark stays on the first tab's page for the whole test. Later checks read it back to show
    // that the same document is still there.
    mark_page(browser, "tab-1");
    // As a user opens it: the menu, then its entry.
    ASSERT_EQ(page_eval(browser, "main", R"(
        [...document.querySelectorAll('.nav button')].find(b => b.textContent === '☰')
            .dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: window}));
        await new Promise(r => setTimeout(r, 100));
        const entry = [...document.querySelectorAll('#kmenu .mi')]
            .find(e => e.firstElementChild.textContent === '🧪 Run Auto Tests');
        entry.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: window}));
        return true;)"),
              true);
    ASSERT_TRUE(wait_for_page(browser, "tab-2", kTestPage));
  }

  // Presses the button labelled `label` on the test page.
  void press(const std::string& label) {
    // A label without a button answers false, which fails the comparison and prints the label. The
    // click is dispatched inside the page, so it works whether or not the tab's window has the
    // focus.
    ASSERT_EQ(page_eval(browser, "tab-2", "const label = " + json(label).dump() + ";" + R"(
        const b = [...document.querySelectorAll('.btns button')].find(b => b.textContent === label);
        if (!b) return false;
        b.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: window}));
        return true;)"),
              true)
        << label;
  }

  // Waits for the run to end; notes whether another tab was shown meanwhile.
  json finish(bool* other_tab_shown = nullptr) {
    bool shown = false;
    EXPECT_TRUE(wait_until(
        [&] {
          // Sampled at each poll and kept once true, so a tab shown for a moment and hidden again
          // is still reported if a poll falls in that moment.
          shown = shown || is_visible(browser, "tab-1");
          // page_eval gives an error text when the evaluation fails. Text is not equal to false,
          // so a failed poll means waiting on and not a finished run.
          return page_eval(browser, "tab-2", "return running") == false;
        },
        60s));
    if (other_tab_shown) *other_tab_shown = shown;
    return log_of(browser, "tab-2");
  }

  Browser browser;
};

TEST_F(SelfTestPage, MenuEntryOpensThePageInANewActiveTabAndNothingRuns) {
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-2");
  EXPECT_EQ(tabs_of(browser)[1]["url"], "kalmora://test");
  EXPECT_TRUE(wait_until([&] { return is_visible(browser, "tab-2"); }));
  json log = log_of(browser, "tab-2");
  // Dashes mean that no run has taken place yet; after Clear the boxes hold zeros instead.
  EXPECT_EQ(log["boxes"], json::array({"-", "-", "-", "-"}));
  EXPECT_EQ(log["lines"], json::array({""}));
  EXPECT_EQ(page_eval(browser, "tab-2", R"(
      return [document.title, [...document.querySelectorAll('.btns button')].map(b => b.textContent),
              [...document.querySelectorAll('#summary .l')].map(l => l.textContent)])"),
            json::parse(R"(["KalmoraAI — Auto Test Suite",
                ["▶ Run All Tests", "IPC Only", "Navigation", "Variables", "Games", "Legal", "Clear"],
                ["Passed", "Failed", "Warnings", "Total Tests"]])"));
}

TEST_F(SelfTestPage, RunAllReachesItsSummaryOnItsOwnVisibleTabAndLeavesOtherTabsAlone) {
  press("▶ Run All Tests");
  // Starts as true so that the check below passes only if finish has really written its answer.
  bool other_tab_shown = true;
  json log = finish(&other_tab_shown);

  json failures = missing_page_failures("all");
  const int failed = static_cast<int>(failures.size());
  // The total is fixed and the passes follow from the build. With the games and the AI page
  // present, 3 checks fail and 82 - 3 - 2 = 77 pass; with none of them present, 18 fail and 62
  // pass.
  const int warned = 2, total = 82;
  const int passed = total - failed - warned;
  EXPECT_EQ(log["failures"], failures);
  EXPECT_EQ(log["warnings"], kDuplicateWarnings);
  EXPECT_TRUE(has_line(
      log, "  ℹ Total: " + std::to_string(total) + " | Passed: " + std::to_string(passed) +
               " | Failed: " + std::to_string(failed) + " | Warnings: " + std::to_string(warned)))
      << log["lines"].dump(1);
  EXPECT_TRUE(
      has_line(log, "⚠ " + std::to_string(failed) + " test(s) failed — review errors above"));
  // The boxes come in the order passed, failed, warnings, total, and hold text, hence the
  // conversions.
  EXPECT_EQ(log["boxes"], json::array({std::to_string(passed), std::to_string(failed),
                                       std::to_string(warned), std::to_string(total)}));
  EXPECT_EQ(
      log["headings"],
      json::parse(R"(["═══ KALMORA AUTO TEST SUITE v1.0 ═══", "═══ 1. KALMORA SHELL IPC BRIDGE ═══",
                "═══ 2. NAVIGATION & URL HANDLING ═══", "═══ 3. VARIABLE & FUNCTION DUPLICATE CHECK ═══",
                "═══ 4. GAMES SYSTEM ═══", "═══ 5. LEGAL DOCUMENTS ═══", "═══ 6. SECURITY & CONFIGURATION ═══",
                "═══ 7. UI ELEMENTS (current page) ═══",
                "═══ 8. COMMAND REGISTRY (all Kalmora Shell commands) ═══", "═══ SUMMARY ═══"])"));
  // The first free id is tab-3, because the terms page and the test page hold tab-1 and tab-2. A
  // change to how many tabs SetUp opens changes this line.
  for (const char* line :
       {"  ✅ PASS  App version: 1.0.0", "  ✅ PASS  get_active_tab works — active: tab-2",
        "  ✅ PASS  create_tab works — id: tab-3, url: kalmora://newtab",
        "  ✅ PASS  navigate_tab command callable", "  ✅ PASS  tivra_execute works — 2+2 = 4",
        "  ✅ PASS  add_bookmark → OK (Add bookmark)",
        "  ℹ External URLs: normalizeUrl adds https:// to bare host names; http:// "
        "addresses stay http"})
    EXPECT_TRUE(has_line(log, line)) << line;

  // The probe tabs are gone, this page's tab is the shown one again, and the
  // terms page in the first tab was neither shown nor replaced.
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-2");
  // Ids and addresses are joined into one string per tab, so a probe left open, a changed address
  // or a new order all show in a single comparison.
  json urls = json::array();
  for (const auto& tab : tabs_of(browser))
    urls.push_back(tab["id"].get<std::string>() + " " + tab["url"].get<std::string>());
  EXPECT_EQ(urls, json::array({"tab-1 kalmora://eula", "tab-2 kalmora://test"}));
  EXPECT_TRUE(is_visible(browser, "tab-2"));
  EXPECT_FALSE(other_tab_shown);
  // The address alone would not reveal a reload. The mark set in SetUp lives in the document's
  // window, so it is still true only if the page was never replaced.
  EXPECT_EQ(page_eval(browser, "tab-1", "return [location.href, window.__stale === true]"),
            json::array({kTerms, true}));
  // The bookmark added by the command check remains after the run, unlike the probe tabs and the
  // localStorage entry.
  json bookmarks = query(browser, "get_bookmarks");
  ASSERT_EQ(bookmarks.size(), 1u);
  EXPECT_EQ(bookmarks[0]["title"], "Test");
  EXPECT_EQ(bookmarks[0]["url"], "https://example.com/");
  EXPECT_EQ(page_eval(browser, "tab-2", "return localStorage.getItem('_test_')"), nullptr);
  // One pixel of slack, because scrollTop can be fractional while the two heights are rounded.
  EXPECT_EQ(page_eval(browser, "tab-2", R"(
      const log = document.getElementById('log');
      return log.scrollTop + log.clientHeight >= log.scrollHeight - 1)"),
            true)
      << "scrolled to its end";
  // A page changed while hidden is painted a moment after it shows again.
  pump_for(3s);
  screenshot("screenshots/selftest-run-all.png");
}

TEST_F(SelfTestPage, RunAllFromAnotherTabsPositionComesBackToItsOwnTab) {
  // A tab opened after the test page: closing a probe activates the last
  // tab of the list, which is not the test page's.
  ASSERT_EQ(query(browser, "create_tab", {{"url", "kalmora://newtab"}, {"incognito", false}})["id"],
            "tab-3");
  ASSERT_TRUE(wait_for_page(browser, "tab-3", app_page("newtab.html")));
  // Marked before the run, so that a navigation landing here by mistake would show even if it led
  // to the same address.
  mark_page(browser, "tab-3");
  // Brings the test page back to the front while tab-3 stays last in the list, which is the
  // arrangement this test is about.
  ASSERT_EQ(query(browser, "switch_tab", {{"tabId", "tab-2"}}), nullptr);
  press("Navigation");
  json log = finish();
  EXPECT_EQ(log["failures"], json::array());
  EXPECT_EQ(log["boxes"], json::array({"16", "0", "0", "16"}));
  EXPECT_EQ(query(browser, "get_active_tab"), "tab-2");
  EXPECT_TRUE(is_visible(browser, "tab-2"));
  EXPECT_EQ(page_eval(browser, "tab-3", "return [location.href, window.__stale === true]"),
            json::array({app_page("newtab.html"), true}))
      << "navigate_tab went to the probe, not to the tab that was last in the list";
  // The test page, the first tab and tab-3 remain, so the probe has been closed.
  EXPECT_EQ(tabs_of(browser).size(), 3u);
}

TEST_F(SelfTestPage, EachSectionButtonRunsOnlyItsSectionAndClearEmptiesTheLog) {
  auto games = missing_page_failures("games");
  auto legal = missing_page_failures("legal");
  const int games_failed = static_cast<int>(games.size());
  const int legal_failed = static_cast<int>(legal.size());
  // The failures of Games and Legal depend on the build and the other sections have none. The box
  // totals add up to 11 + 16 + 5 + 26 + 8 = 66, against 82 for a full run, which also goes through
  // sections 6 to 8.
  const struct {
    const char* button;
    const char* heading;
    json failures;
    json warnings;
    json boxes;        // passed, failed, warnings, total
    const char* line;  // one more line the log holds
  } cases[] = {
      {"IPC Only",
       "═══ 1. KALMORA SHELL IPC BRIDGE ═══",
       json::array(),
       json::array(),
       {"11", "0", "0", "11"},
       "  ✅ PASS  App version: 1.0.0"},
      {"Navigation",
       "═══ 2. NAVIGATION & URL HANDLING ═══",
       json::array(),
       json::array(),
       {"16", "0", "0", "16"},
       "  ✅ PASS  URL: \"\" → https://www.google.com (empty → www.google.com)"},
      {"Variables",
       "═══ 3. VARIABLE & FUNCTION DUPLICATE CHECK ═══",
       json::array(),
       kDuplicateWarnings,
       {"3", "0", "2", "5"},
       "  ✅ PASS  No reserved word conflicts found"},
      {"Games",
       "═══ 4. GAMES SYSTEM ═══",
       games,
       json::array(),
       {std::to_string(26 - games_failed), std::to_string(games_failed), "0", "26"},
       "  ℹ Game categories: Unknown"},
      {"Legal",
       "═══ 5. LEGAL DOCUMENTS ═══",
       legal,
       json::array(),
       {std::to_string(8 - legal_failed), std::to_string(legal_failed), "0", "8"},
       "  ✅ PASS  EULA has 4 checkboxes (need 4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Each press has to wait for the finish of the case before it, because the page ignores
    // presses during a run.
    press(c.button);
    json log = finish();
    // A single heading also shows that a run starts on an empty log: the heading of the previous
    // case would otherwise still stand before this one.
    EXPECT_EQ(log["headings"], json::array({c.heading})) << "no suite heading, no summary";
    EXPECT_EQ(log["failures"], c.failures);
    EXPECT_EQ(log["warnings"], c.warnings);
    // For Legal with the AI page built this is 5 passed and 3 failed of 8; without it, 2 passed
    // and 6 failed. Warnings count toward the total as well, as in 3 + 0 + 2 = 5 for Variables.
    EXPECT_EQ(log["boxes"], c.boxes);
    EXPECT_TRUE(has_line(log, c.line));
  }
  // The Navigation case opens a probe tab, so two tabs here mean that it was closed again.
  EXPECT_EQ(tabs_of(browser).size(), 2u);

  press("Clear");
  json log = log_of(browser, "tab-2");
  EXPECT_EQ(log["lines"], json::array({""}));
  EXPECT_EQ(log["boxes"], json::array({"0", "0", "0", "0"}));
}

TEST_F(SelfTestPage, PressesDuringARunAreIgnored) {
  // press does not wait for the run, so the three presses after this one arrive while it is under
  // way.
  press("▶ Run All Tests");
  press("▶ Run All Tests");
  press("IPC Only");
  press("Clear");
  json log = finish();
  int suites = 0;
  for (const auto& h : log["headings"])
    if (h == "═══ KALMORA AUTO TEST SUITE v1.0 ═══") ++suites;
  // Catches both kinds of interference: a second full run would add another suite heading, and a
  // Clear that took effect would remove the only one.
  EXPECT_EQ(suites, 1);
  EXPECT_EQ(log["boxes"][3], "82");
  // A section started by the IPC Only press would have put its heading after the summary or in
  // place of it.
  EXPECT_EQ(log["headings"].back(), "═══ SUMMARY ═══");
  EXPECT_EQ(query(browser, "get_bookmarks").size(), 1u);
}

TEST_F(SelfTestPage, WithoutTheBridgeEveryCommandCheckFailsOrWarns) {
  // The page API and the bridge serve top frames only: a frame has neither.
  ASSERT_EQ(page_eval(browser, "tab-2", R"(
      const f = document.createElement('iframe');
      f.id = 'bare';
      f.src = 'test.html';
      await new Promise(r => { f.onload = r; document.body.appendChild(f); });
      await f.contentWindow.runAll();
      return typeof f.contentWindow.__APP__;)"),
            "undefined");
  json log = log_of(browser, "tab-2", "document.getElementById('bare').contentWindow");

  const std::string m = kNoBridge;
  json failures = json::array();
  // The lines stand in the order the sections log them. The first two are wrapped in std::string
  // because a loop over a braced list needs one element type, and the joined texts are strings
  // already.
  for (std::string line :
       {std::string("window.__APP__ not found — IPC bridge not injected (set global_api_object in "
                    "the Kalmora Shell configuration)"),
        std::string("No invoke function found — commands will not work"),
        "system_info command failed: " + m, "get_tabs command failed: " + m,
        "get_active_tab failed: " + m, "get_bookmarks failed: " + m, "get_history failed: " + m,
        "get_engine_status failed: " + m, "get_engine_build_info failed: " + m,
        "create_tab failed: " + m, "navigate_tab failed: " + m})
    failures.push_back(kFail + line);
  // The checks of games and legal documents fail just as they do with the bridge, since those
  // lists depend on the built pages and not on commands.
  for (const auto& f : missing_page_failures("games")) failures.push_back(f);
  for (const auto& f : missing_page_failures("legal")) failures.push_back(f);
  failures.push_back(kFail +
                     std::string("global_api_object may be disabled — no window.__APP__ found"));
  for (std::string command :
       {"get_tabs (Tab listing)", "get_active_tab (Active tab)", "system_info (System info)",
        "get_bookmarks (Bookmarks)", "get_history (History)", "get_engine_status (Engine status)",
        "get_engine_build_info (Build info)", "tivra_execute (Tivra JS engine)",
        "add_bookmark (Add bookmark)"}) {
    // Splits at the first space to put the error between command and description: "get_tabs (Tab
    // listing)" becomes "get_tabs → FAILED: ", the bridge message, then " (Tab listing)".
    auto space = command.find(' ');
    failures.push_back(kFail + command.substr(0, space) + " → FAILED: " + m +
                       command.substr(space));
  }
  EXPECT_EQ(log["failures"], failures);

  // A missing version and a failing tivra_execute are only warnings in the first section, yet
  // tivra_execute counts as a failure in the command registry above.
  json warnings = {
      std::string(kWarn) + "app.getVersion not available",
      std::string(kWarn) + "tivra_execute failed (Tivra may not be initialized): " + m};
  for (const auto& w : kDuplicateWarnings) warnings.push_back(w);
  EXPECT_EQ(log["warnings"], warnings);
  EXPECT_TRUE(has_line(log, "  ✅ PASS  localStorage is available"));
  // The commands never reached the backend, so the run left neither a probe tab nor a bookmark.
  EXPECT_EQ(tabs_of(browser).size(), 2u) << "no tab was opened";
  EXPECT_EQ(query(browser, "get_bookmarks"), json::array());
}

TEST_F(SelfTestPage, OwnInvRejectsWhereOtherPagesResolveWithNull) {
  // settle turns either outcome into a plain value that can be returned as JSON. It tests against
  // w.Error because a frame has its own Error constructor, and an error made in the frame is no
  // instance of the outer page's. The four cases replace __APP__ in turn: absent, throwing at
  // once, with invoke at the top level only, and with both forms, where core.invoke has to win.
  json out = page_eval(browser, "tab-2", R"(
      const f = document.createElement('iframe');
      f.src = 'test.html';
      await new Promise(r => { f.onload = r; document.body.appendChild(f); });
      const w = f.contentWindow;
      const settle = p => p.then(v => ({value: v}),
                                 e => ({rejected: e instanceof w.Error ? 'Error: ' + e.message : e}));
      const out = {none: await settle(w.inv('get_tabs', {}))};
      w.__APP__ = {core: {invoke() { throw new w.Error('thrown at once'); }}};
      out.thrown = await settle(w.inv('get_tabs', {}));
      w.__APP__ = {invoke: (cmd, args) => Promise.resolve([cmd, args])};
      out.legacy = await settle(w.inv('get_tabs', {a: 1}));
      w.__APP__ = {core: {invoke: () => Promise.reject('backend text')}, invoke: () => 'not this'};
      out.rejected = await settle(w.inv('get_tabs', {}));
      f.remove();
      return out;)");
  // kNoBridge is spliced into JSON text unescaped, which works while it holds no quotes or
  // backslashes.
  EXPECT_EQ(out, json::parse(R"({"none": {"rejected": "Error: )" + kNoBridge + R"("},
                                 "thrown": {"rejected": "Error: thrown at once"},
                                 "legacy": {"value": ["get_tabs", {"a": 1}]},
                                 "rejected": {"rejected": "backend text"}})"));
}

TEST_F(SelfTestPage, LogLinesAreTextNotMarkup) {
  // The pause gives a broken image time to raise its error event. Without it, __ran could still be
  // unset although the markup had been parsed.
  json out = page_eval(browser, "tab-2", R"(
      clearLog();
      ok('<img src=x onerror="window.__ran = 1">'); er('<b>bold</b>'); info('<i>x</i>');
      const log = document.getElementById('log');
      await new Promise(r => setTimeout(r, 100));
      return [log.querySelectorAll('img, b, i').length, window.__ran === 1,
              log.textContent.split('\n')];)");
  // Each log line ends in a line break, hence the empty string at the end.
  EXPECT_EQ(out, json::parse(R"([0, false, ["  ✅ PASS  <img src=x onerror=\"window.__ran = 1\">",
                                             "  ❌ FAIL  <b>bold</b>", "  ℹ <i>x</i>", ""]])"));
}

TEST_F(SelfTestPage, KeyScanCatchesEachProviderFormatButNotItsOwnPatterns) {
  // With 36 characters it is long enough for each pattern, and the substrings below cut it to the
  // exact minimum or to one short of it.
  const std::string alnum = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789";
  // The pairs test both sides of each limit: 20 characters after sk- match and 19 do not, 30 after
  // AIza match and 29 do not. In "task-" the letters sk- follow another letter, so \b finds no
  // word boundary and the pattern stays silent.
  const struct {
    std::string text;
    json failures;
  } cases[] = {
      {"", json::array()},  // the page as it stands, its own pattern sources included
      {"sk-" + alnum.substr(0, 20), {"Pattern: \\bsk-[A-Za-z0-9]{20,}"}},
      {"key=AIza" + alnum.substr(0, 30), {"Pattern: \\bAIza[A-Za-z0-9]{30,}"}},
      {"\"xai-" + alnum + "\"", {"Pattern: \\bxai-[A-Za-z0-9]{20,}"}},
      {"sk-" + alnum.substr(0, 19), json::array()},
      {"AIza" + alnum.substr(0, 29), json::array()},
      {"task-" + alnum, json::array()},
      {"sk-" + alnum + " xai-" + alnum,
       {"Pattern: \\bsk-[A-Za-z0-9]{20,}", "Pattern: \\bxai-[A-Za-z0-9]{20,}"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The probe has to be in the document while testSecurity runs and is removed before the log is
    // read, so that the next case starts without it. Everything before "Pattern: " is cut off,
    // which leaves the wording of the leak message out of the comparison.
    json failures = page_eval(browser, "tab-2", "const text = " + json(c.text).dump() + ";" + R"(
        const probe = document.createElement('p');
        probe.textContent = text;
        document.body.appendChild(probe);
        clearLog();
        await testSecurity();
        probe.remove();
        return document.getElementById('log').textContent.split('\n')
            .filter(l => l.includes('LEAKED API KEY') || l.includes('No API keys leaked'))
            .map(l => l.replace(/^.*Pattern: /, 'Pattern: '));)");
    json expected = json::array();
    for (const auto& f : c.failures) expected.push_back(f);
    // Without a match the page logs one passing line, so an empty result would also be a failure
    // here.
    if (c.failures.empty()) expected.push_back("  ✅ PASS  No API keys leaked in source code");
    EXPECT_EQ(failures, expected);
  }
}

TEST_F(SelfTestPage, CountsTheProviderKeysTheAiPageStored) {
  // The stored values are raw strings, as localStorage holds them. An empty object counts as no
  // keys, while text that does not parse gets a line of its own.
  const struct {
    json stored;  // null: no record
    std::string line;
  } cases[] = {
      {nullptr, "  ℹ No AI API keys configured yet"},
      {"{}", "  ℹ No AI API keys configured yet"},
      {R"({"claude": {"iv": "a", "data": "b"}, "gemini": {"iv": "c", "data": "d"}})",
       "  ✅ PASS  2 AI API key(s) stored locally (encrypted browser storage)"},
      {"not json", "  ℹ AI keys not configured"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    // dump turns the stored text into a quoted and escaped literal that JavaScript reads back
    // unchanged. The null case removes the entry, so nothing from an earlier case remains.
    std::string set = c.stored.is_null()
                          ? "localStorage.removeItem('kai_keys');"
                          : "localStorage.setItem('kai_keys', " + c.stored.dump() + ");";
    // Calls the section directly, as the page has no button for it. clearLog keeps the previous
    // case's line from satisfying has_line.
    ASSERT_TRUE(browser.eval("tab-2", set + " clearLog(); await testSecurity(); return true"));
    EXPECT_TRUE(has_line(log_of(browser, "tab-2"), c.line));
  }
}

TEST_F(SelfTestPage, GpuTestScriptIsServedAsScriptWithoutThePolicyAndReports) {
  // The script is fetched for its headers and then loaded through an element, as a page would use
  // it. A load error rejects the promise, and page_eval then gives an error text that matches
  // nothing below. For the GPU and the codecs only types are returned, because the values depend
  // on the machine.
  json out = page_eval(browser, "tab-2", R"(
      const r = await fetch('tovik-gpu-test.js');
      const page = await fetch('test.html');
      const s = document.createElement('script');
      s.src = 'tovik-gpu-test.js';
      await new Promise((ok, fail) => { s.onload = ok; s.onerror = fail; document.head.appendChild(s); });
      const report = await window.tovikGpuReport;
      return {type: r.headers.get('content-type'), csp: r.headers.get('content-security-policy'),
              pageCsp: page.headers.get('content-security-policy') !== null,
              keys: Object.keys(report).sort(), paths: Array.isArray(report.exportPaths),
              webgpu: typeof report.webgpu.available, codecs: typeof report.webcodecs.codecs};)");
  // headers.get gives null for an absent header, so csp has to be missing on the script while the
  // page itself carries one.
  EXPECT_EQ(out, json::parse(R"({"type": "text/javascript", "csp": null, "pageCsp": true,
      "keys": ["capture", "exportPaths", "mediaRecorder", "renderer", "webcodecs", "webgl",
               "webgl2", "webgpu"],
      "paths": true, "webgpu": "boolean", "codecs": "object"})"));
}

}  // namespace
}  // namespace kalmora::testing
