// The terms page in the first tab: ticking the rows, accepting, the stored
// record and the forward at later starts.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>

#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

const std::string kTerms = app_page("eula.html");
const std::string kNewTab = app_page("newtab.html");

// The rows' states, the button and the counter, as the user sees them.
json terms_state(const Browser& b) {
  return page_eval(b, "tab-1", R"(
      const btn = document.getElementById('acceptBtn');
      return {
        boxes: [1, 2, 3, 4].map(n => document.getElementById('cb' + n).checked),
        rows: [1, 2, 3, 4].map(n => document.getElementById('chk' + n).classList.contains('checked')),
        button: [btn.className, btn.disabled, btn.textContent],
        counter: document.getElementById('counter').textContent,
      };)");
}

json expected_state(std::vector<bool> ticked) {
  int count = int(std::count(ticked.begin(), ticked.end(), true));
  json button = count == 4
                    ? json::array({"btn ready", false, "I Accept — Launch KalmoraAI Browser"})
                    : json::array({"btn disabled", true, "Check all boxes to continue"});
  return {{"boxes", ticked},
          {"rows", ticked},
          {"button", button},
          {"counter", std::to_string(count) + " of 4 acknowledged"}};
}

// Clicks, with a mouse event, one part of row `n`: "box", "label", the bold
// words inside the label ("words") or the row's blank part ("row").
void click_row(const Browser& b, int n, const std::string& part) {
  static const std::map<std::string, std::string> targets = {
      {"box", "#cb%"}, {"label", "#chk% label"}, {"words", "#chk% label b"}, {"row", "#chk%"}};
  std::string selector = targets.at(part);
  selector.replace(selector.find('%'), 1, std::to_string(n));
  auto r = b.eval("tab-1", "document.querySelector('" + selector + R"(').dispatchEvent(
      new MouseEvent('click', {bubbles: true, cancelable: true, view: window})); return true)");
  ASSERT_TRUE(r) << r.error();
}

// Ticks every row and presses the button; gives what the page sent and the
// stored text, read before the call goes on and the tab leaves the page.
json accept(const Browser& b) {
  record_requests(b, "tab-1", /*hold=*/true);
  json out = page_eval(b, "tab-1", R"(
      const click = el => el.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true}));
      for (const n of [1, 2, 3, 4]) click(document.getElementById('chk' + n));
      click(document.getElementById('acceptBtn'));
      return {sent: window.__sent, stored: localStorage.getItem('kalmora_eula_accepted')};)");
  release_requests(b, "tab-1");
  return out;
}

const json kForward = json::array({request("navigate_tab", {{"url", "kalmora://newtab"}})});

class TermsPage : public ::testing::Test {
 protected:
  void SetUp() override { wait_for_first_tab(browser); }
  Browser browser;
};

TEST_F(TermsPage, FirstStartShowsTheTermsInTheFirstTabWithNothingTicked) {
  EXPECT_EQ(url_of(browser, "tab-1"), kTerms);
  EXPECT_EQ(tabs_of(browser)[0]["url"], "kalmora://eula");
  EXPECT_EQ(page_eval(browser, "tab-1", "return document.title"), "Welcome — KalmoraAI Browser");
  EXPECT_EQ(terms_state(browser), expected_state({false, false, false, false}));
}

TEST_F(TermsPage, RowsTickByBoxLabelAndRowAndReadyTheButtonOnlyAtFour) {
  record_requests(browser, "tab-1");
  const struct {
    int row;
    const char* part;
    std::vector<bool> ticked;
  } steps[] = {
      {1, "box", {true, false, false, false}},   {1, "box", {false, false, false, false}},
      {2, "label", {false, true, false, false}}, {2, "words", {false, false, false, false}},
      {2, "row", {false, true, false, false}},   {3, "row", {false, true, true, false}},
      {4, "label", {false, true, true, true}},   {1, "words", {true, true, true, true}},
      {3, "box", {true, true, false, true}},     {3, "label", {true, true, true, true}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.row) + " " + step.part);
    click_row(browser, step.row, step.part);
    EXPECT_EQ(terms_state(browser), expected_state(step.ticked));
  }
  EXPECT_EQ(take_requests(browser, "tab-1"), json::array()) << "ticking sends nothing";
}

TEST_F(TermsPage, WithThreeRowsTickedPressingTheButtonDoesNothing) {
  record_requests(browser, "tab-1");
  for (int n : {1, 2, 4}) click_row(browser, n, "row");
  ASSERT_EQ(terms_state(browser), expected_state({true, true, false, true}));
  ASSERT_TRUE(browser.eval("tab-1", R"(const btn = document.getElementById('acceptBtn');
      btn.click();
      btn.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true}));
      return true)"));
  pump_for(300ms);
  EXPECT_EQ(take_requests(browser, "tab-1"), json::array());
  EXPECT_EQ(page_eval(browser, "tab-1", "return localStorage.getItem('kalmora_eula_accepted')"),
            nullptr);
  EXPECT_EQ(url_of(browser, "tab-1"), kTerms);
}

TEST_F(TermsPage, AcceptingStoresTheRecordAndTheTabShowsTheNewTabPage) {
  mark_page(browser, "tab-1");
  json result = accept(browser);
  EXPECT_EQ(result["sent"], kForward);
  ASSERT_TRUE(result["stored"].is_string()) << result;
  // Compact JSON, keys in their order, the time in UTC with milliseconds.
  EXPECT_TRUE(std::regex_match(
      result["stored"].get<std::string>(),
      std::regex(R"(\{"accepted":true,"version":"1\.0","timestamp":"\d{4}-\d\d-\d\dT\d\d:\d\d:)"
                 R"(\d\d\.\d{3}Z","checksums":\{"tos":true,"ai_disclaimer":true,)"
                 R"("trust_score_understanding":true,"liability_limitation":true\}\})")))
      << result["stored"];

  EXPECT_TRUE(wait_for_page(browser, "tab-1", kNewTab));
  EXPECT_EQ(tabs_of(browser)[0]["url"], "kalmora://newtab");
  EXPECT_EQ(page_eval(browser, "tab-1", "return localStorage.getItem('kalmora_eula_accepted')"),
            result["stored"])
      << "the pages share one storage";
}

TEST_F(TermsPage, WithoutThePageApiAcceptanceStoresTheRecordAndThePageStays) {
  record_requests(browser, "tab-1");
  // The page API and the bridge serve top frames only: a frame has neither.
  json frame = page_eval(browser, "tab-1", R"(
      const f = document.createElement('iframe');
      f.src = 'eula.html';
      await new Promise(r => { f.onload = r; document.body.appendChild(f); });
      const d = f.contentDocument;
      for (const n of [1, 2, 3, 4]) d.getElementById('chk' + n).click();
      d.getElementById('acceptBtn').click();
      await new Promise(r => setTimeout(r, 200));
      return [typeof f.contentWindow.__APP__, f.contentWindow.location.href,
              JSON.parse(localStorage.getItem('kalmora_eula_accepted')).version];)");
  EXPECT_EQ(frame, json::array({"undefined", kTerms, "1.0"}));
  EXPECT_EQ(take_requests(browser, "tab-1"), json::array());
  EXPECT_EQ(tabs_of(browser)[0]["url"], "kalmora://eula");
}

// The terms page loaded afresh in the first tab over `stored` (null: none),
// and whether it forwarded the tab.
bool forwards_over(const Browser& b, const json& stored) {
  std::string set = stored.is_null()
                        ? "localStorage.removeItem('kalmora_eula_accepted')"
                        : "localStorage.setItem('kalmora_eula_accepted', " + stored.dump() + ")";
  EXPECT_TRUE(b.eval("tab-1", set + "; return true"));
  mark_page(b, "tab-1");
  EXPECT_EQ(query(b, "navigate_tab", {{"url", "kalmora://eula"}}), nullptr);
  // A forwarding page may go before it is seen.
  EXPECT_TRUE(wait_until([&] {
    return wait_for_page(b, "tab-1", kTerms, 1ms) || wait_for_page(b, "tab-1", kNewTab, 1ms);
  }));
  // The forward is sent at load and takes effect at once; give it the time.
  return wait_for_page(b, "tab-1", kNewTab, 2s);
}

TEST_F(TermsPage, OnlyAnAcceptanceOfThisVersionForwardsAtLoad) {
  const struct {
    json stored;
    bool forwards;
  } cases[] = {
      {nullptr, false},
      {R"({"accepted":true,"version":"1.1"})", false},
      {R"({"accepted":false,"version":"1.0"})", false},
      {R"({"accepted":true,"version":1.0})", false},
      {"not json", false},
      {"null", false},
      {R"({"accepted":true,"version":"1.0","timestamp":"whenever","checksums":null})", true},
      {R"({"accepted":1,"version":"1.0"})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    EXPECT_EQ(forwards_over(browser, c.stored), c.forwards);
    EXPECT_EQ(tabs_of(browser)[0]["url"], c.forwards ? "kalmora://newtab" : "kalmora://eula");
  }
}

// The first start of a profile, in a child process (one application per
// process): accepts the terms and ends once the record is stored.
void first_start_accepting(const std::string& profile) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bool ok = false;
    {
      Browser browser(profile);
      ok = browser.wait_for_load("main") &&
           wait_until([&] { return is_visible(browser, "tab-1"); }) &&
           browser.wait_for_load("tab-1") && accept(browser)["sent"] == kForward &&
           wait_until([&] { return url_of(browser, "tab-1") == kNewTab; });
      // Local storage reaches the disk a moment after the write.
      pump_for(2s);
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "first start failed";
}

TEST(TermsPageRestart, ASecondStartWithTheSameProfileForwardsAtOnce) {
  TempProfile profile;
  first_start_accepting(profile.path());
  if (HasFatalFailure()) return;

  Browser browser(profile.path());
  ASSERT_TRUE(browser.wait_for_load("main"));
  ASSERT_TRUE(wait_until([&] { return url_of(browser, "tab-1") == kNewTab; }));
  EXPECT_EQ(tabs_of(browser)[0]["url"], "kalmora://newtab");
  EXPECT_EQ(tabs_of(browser).size(), 1u);
}

}  // namespace
}  // namespace kalmora::testing
