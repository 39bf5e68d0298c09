// The about page in the first tab: the rows filled from the real backend, the
// engine row for both engines, the legal links, and the page without the
// page API.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

// Opens the about page in the first tab and compares the text it shows with what the backend or a
// mock answered. The fixture waits for both of the page's asynchronous loads before a test body
// runs. From there a test reads the real rows with rows(), or uses load_with() to swap the answers
// and run the same loaders again in the open document. The link tests record the page's calls and
// hold them back, so a click can be examined before any navigation happens. The last test loads
// the page's text into a frame, where it has to live with its placeholders.
const std::string kAbout = app_page("about.html");

// The Browser Information and System cards as label/value pairs (the System
// card as its text until it has rows).
const char* const kRows = R"(
    const rows = el => [...el.querySelectorAll('.row')].map(r =>
        [r.children[0].textContent, r.children[1].textContent]);
    const sys = document.getElementById('sysInfo');
    return {
      info: rows(document.querySelector('.card')),
      system: sys.children.length ? rows(sys) : sys.textContent,
      markup: sys.querySelectorAll('*:not(.row):not(span)').length,
    };)";

class AboutPage : public ::testing::Test {
 protected:
  // A fatal failure in here, including one inside open_page(), makes gtest skip the test body, so
  // the tests may take a filled page for granted.
  void SetUp() override {
    wait_for_first_tab(browser);
    open_page();
  }

  // Marks the current document before navigating, so that the wait can tell a fresh load from the
  // page already there. That matters when a test calls this a second time and the address stays
  // the same.
  void open_page() {
    mark_page(browser, "tab-1");
    ASSERT_EQ(query(browser, "navigate_tab", {{"url", "kalmora://about"}}), nullptr);
    ASSERT_TRUE(wait_for_page(browser, "tab-1", kAbout));
    // The two loaders finish independently, so both signs are needed: a row in the system card and
    // an engine text other than the placeholder. Comparing with true makes any other answer, such
    // as null, count as not ready yet.
    ASSERT_TRUE(wait_until([&] {
      return page_eval(browser, "tab-1", R"(return !!document.querySelector('#sysInfo .row') &&
          document.getElementById('engineInfo').textContent !== 'Loading...')") == true;
    }));
  }

  json rows() { return page_eval(browser, "tab-1", kRows); }

  // Answers the page's calls from `answers` (command to {"value": v} or
  // {"reject": text}), puts both placeholders back, loads again and gives the
  // rows.
  json load_with(const json& answers) {
    // The answers are pasted in as a JSON literal, and a command without an entry is rejected by
    // name. The placeholders must go back first because SetUp has already filled the page;
    // otherwise a load that fails would leave the earlier rows standing. kRows comes last since it
    // ends in the script's return.
    return page_eval(browser, "tab-1",
                     "const answers = " + answers.dump() + ";" + R"(
        __APP__.mocks.mockIPC((cmd, args) => {
          const a = answers[cmd];
          if (!a) return Promise.reject('not mocked: ' + cmd);
          return 'reject' in a ? Promise.reject(a.reject) : a.value;
        });
        document.getElementById('engineInfo').textContent = 'Loading...';
        document.getElementById('sysInfo').textContent = 'Loading system information...';
        await Promise.all([loadSystemInfo(), loadEngineInfo()]);
        await new Promise(r => setTimeout(r, 50));)" +
                         std::string(kRows));
  }

  Browser browser;
};

// Only the engine cell varies, so each comparison also pins the other five rows and their order.
// The arrays are spelled out because nlohmann json turns a brace list of string-led pairs into an
// object.
json info_rows(const std::string& engine) {
  return json::array({json::array({"Version", "1.0.0"}), json::array({"Engine", engine}),
                      json::array({"Framework", "Kalmora Shell 1"}),
                      json::array({"AI Providers", "Claude, ChatGPT, Gemini, Perplexity, Mistral"}),
                      json::array({"Games", "16 built-in (updated weekly)"}),
                      json::array({"License", "Proprietary — © Kalmora Softworks Ltd"})});
}

TEST_F(AboutPage, RowsComeFromTheRealBackend) {
  EXPECT_EQ(page_eval(browser, "tab-1", "return document.title"), "About — KalmoraAI Browser");
  // Asked directly from the backend, so the core count and memory size are those of the machine
  // running the test and not fixed numbers.
  const json info = query(browser, "system_info");
  json r = rows();
  EXPECT_EQ(r["info"], info_rows("OS Webview (WebView2/WebKit)"));
  // While the card still holds its placeholder this is a string, which the indexing below could
  // not handle.
  ASSERT_TRUE(r["system"].is_array()) << r;
  ASSERT_EQ(r["system"].size(), 4u) << r;
  EXPECT_EQ(r["system"][0], json::array({"Platform", "linux"}));
  EXPECT_EQ(r["system"][1], json::array({"Architecture", "x86_64"}));
  EXPECT_EQ(r["system"][2], json::array({"CPU Cores", std::to_string(info["cpus"].get<int>())}));
  EXPECT_EQ(r["system"][3][0], "RAM");
  // The free figure may move between two calls; the total does not.
  const std::string ram = r["system"][3][1];
  // The whole cell has to match. With ramGB 15 the pattern accepts "15 GB total / 9 GB free" but
  // not a different total.
  EXPECT_TRUE(std::regex_match(
      ram, std::regex(std::to_string(info["ramGB"].get<int>()) + R"( GB total / \d+ GB free)")))
      << ram;
}

TEST_F(AboutPage, EngineFileChoosingServoStillShowsTheWebView) {
  const auto dir = std::filesystem::path(browser.profile()) / "config" / "kalmora-browser";
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the page is opened again.
  std::ofstream(dir / "engine.json") << R"({"active_engine": "servo", "servo_available": true,
      "webview_version": "w", "servo_version": "s", "last_switched": "2026-01-01T00:00:00Z"})";
  open_page();
  EXPECT_EQ(rows()["info"], info_rows("OS Webview (WebView2/WebKit)"));
}

TEST_F(AboutPage, EngineRowForEitherEngineAndPlaceholdersOnFailure) {
  const struct {
    // The status may come as JSON text or as an object, and both forms must give the same row.
    // Text that does not parse, null and a rejection all keep the placeholder.
    json answer;
    std::string shown;
  } cases[] = {
      {{{"value", R"({"active":"servo"})"}}, "Servo (Rust-native)"},
      {{{"value", {{"active", "servo"}}}}, "Servo (Rust-native)"},
      {{{"value", R"({"active":"webview"})"}}, "OS Webview (WebView2/WebKit)"},
      {{{"value", {{"active", "webview"}}}}, "OS Webview (WebView2/WebKit)"},
      {{{"value", "{"}}, "Loading..."},
      {{{"value", nullptr}}, "Loading..."},
      {{{"reject", "down"}}, "Loading..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.dump());
    // The system call is rejected in each case, which shows that the engine row fills in even when
    // the other loader fails.
    json r = load_with({{"get_engine_status", c.answer}, {"system_info", {{"reject", "x"}}}});
    EXPECT_EQ(r["info"], info_rows(c.shown));
    EXPECT_EQ(r["system"], "Loading system information...") << "a rejection leaves the placeholder";
  }
}

TEST_F(AboutPage, SystemRowsShowTheAnswerAsText) {
  const json answer = {{"arch", "<i>arm</i>"},
                       {"cpus", 8},
                       {"freeRamGB", 9},
                       {"platform", R"(<img src="x" onerror="window.__ran = true">)"},
                       {"ramGB", 15}};
  json r = load_with({{"system_info", {{"value", answer}}},
                      {"get_engine_status", {{"value", R"({"active":"webview"})"}}}});
  EXPECT_EQ(r["system"],
            json::parse(R"([["Platform", "<img src=\"x\" onerror=\"window.__ran = true\">"],
      ["Architecture", "<i>arm</i>"], ["CPU Cores", "8"], ["RAM", "15 GB total / 9 GB free"]])"));
  // Counts elements other than rows and spans, so an img or i element built from the answer would
  // show up here.
  EXPECT_EQ(r["markup"], 0);
  // An image's error event arrives some time after the element is created, so a handler that did
  // run would be missed by an immediate check.
  pump_for(200ms);
  EXPECT_EQ(page_eval(browser, "tab-1", "return window.__ran === undefined"), true);

  // load_with() has put the placeholder back over the rows from above, so finding it here means
  // that null wrote nothing.
  r = load_with({{"system_info", {{"value", nullptr}}},
                 {"get_engine_status", {{"value", R"({"active":"webview"})"}}}});
  EXPECT_EQ(r["system"], "Loading system information...");
}

TEST_F(AboutPage, EachLegalLinkSendsItsNameAndCancelsItsOwnNavigation) {
  // Holding the calls keeps the page in place, so all three links can be clicked in one script.
  record_requests(browser, "tab-1", /*hold=*/true);
  // dispatchEvent runs the listeners before it returns, so the calls and defaultPrevented can be
  // read at once. Emptying __sent after each click keeps one link's call out of the next link's
  // entry.
  json sent = page_eval(browser, "tab-1", R"(
      return [...document.querySelectorAll('.credits a')].map(a => {
        const e = new MouseEvent('click', {bubbles: true, cancelable: true, view: window});
        a.dispatchEvent(e);
        const s = window.__sent; window.__sent = [];
        return [a.textContent, s, e.defaultPrevented];
      });)");
  auto navigate = [](const char* url) {
    return json::array({request("navigate_tab", {{"url", url}})});
  };
  EXPECT_EQ(sent,
            json::array({json::array({"Terms of Service", navigate("kalmora://terms"), true}),
                         json::array({"Privacy Policy", navigate("kalmora://privacy"), true}),
                         json::array({"AI Disclaimer", navigate("kalmora://disclaimer"), true})}));
  // A default navigation that was not cancelled would take effect after the script ended, hence
  // the pause before reading the address.
  pump_for(200ms);
  EXPECT_EQ(url_of(browser, "tab-1"), kAbout);
}

TEST_F(AboutPage, TermsLinkReplacesThePageWithoutAHistoryEntry) {
  record_requests(browser, "tab-1", /*hold=*/true);
  // The call is counted while it is still held, because once released it replaces the page and the
  // page's variables go with it.
  ASSERT_EQ(page_eval(browser, "tab-1", R"(
      const a = [...document.querySelectorAll('.credits a')]
          .find(a => a.textContent === 'Terms of Service');
      a.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: window}));
      return window.__held.length;)"),
            1);
  release_requests(browser, "tab-1");
  // The backend's tab record and the web view's own address change separately, so each gets its
  // own wait.
  EXPECT_TRUE(wait_until([&] { return tabs_of(browser)[0]["url"] == "kalmora://terms"; }));
  EXPECT_TRUE(wait_until([&] { return url_of(browser, "tab-1") != kAbout; }));
  EXPECT_EQ(tabs_of(browser).size(), 1u);
  EXPECT_EQ(query(browser, "get_history"), json::array());
}

TEST_F(AboutPage, WithoutThePageApiBothPlaceholdersStayAndNothingIsWritten) {
  // The page API and the bridge serve top frames only: a frame has neither.
  // The page runs in the frame from its own text, after a script that
  // records what it writes to the console and any error it raises.
  json frame = page_eval(browser, "tab-1", R"(
      const page = await (await fetch('about.html')).text();
      const watch = `<script>
          window.__written = [];
          for (const k of ['log', 'info', 'warn', 'error', 'debug'])
            console[k] = (...a) => __written.push(k + ': ' + a.join(' '));
          addEventListener('error', e => __written.push('error event: ' + e.message));
          addEventListener('unhandledrejection', e => __written.push('rejection: ' + e.reason));
        </` + `script>`;
      const f = document.createElement('iframe');
      f.srcdoc = page.replace('<head>', '<head>' + watch);
      await new Promise(r => { f.onload = r; document.body.appendChild(f); });
      await new Promise(r => setTimeout(r, 300));
      const w = f.contentWindow, d = f.contentDocument;
      return [typeof w.__APP__, d.getElementById('engineInfo').textContent,
              d.getElementById('sysInfo').textContent, w.__written];)");
  // The watcher sits at the start of the head, ahead of the page's scripts, so the empty list also
  // covers what they do while loading.
  EXPECT_EQ(frame, json::array({"undefined", "Loading...", "Loading system information...",
                                json::array()}));
}

}  // namespace
}  // namespace kalmora::testing
