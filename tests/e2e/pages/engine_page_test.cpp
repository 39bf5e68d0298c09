// The engine settings page in the first tab: its cards and build box from the
// real backend and from the engine file, the switch toasts, and answers the
// real backend cannot give through the page API's mocks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"
#include "engine/engine_status.h"

namespace kalmora::testing {
namespace {

// Drives the engine settings page in the first tab of a real browser and checks what a user would
// see there. The fixture opens the page and waits until its cards have replaced the placeholder;
// the tests then evaluate scripts in it and compare the result with the JSON that kView collects.
// Some tests let the real backend answer, with or without an engine file in the profile, and
// others install mocks on the page, which keep answering until they are replaced or the page is
// loaded again. kView declares its own constants and ends in a return, so it has to be the last
// part of any script it is joined to.
const std::string kEngine = app_page("engine.html");

// What the page shows: the engine area's cards (or its text when it has
// none), the build box's lines and the toast.
const char* const kView = R"(
    const area = document.getElementById('engines');
    const cards = [...area.querySelectorAll('.card')].map(c => {
      const btn = c.querySelector('.switch-btn');
      return {
        cls: c.className,
        icon: c.querySelector('.icon').textContent,
        name: c.querySelector('.name').textContent,
        badges: [...c.querySelectorAll('.badge')].map(b => b.textContent),
        desc: c.querySelector('.desc').textContent,
        figures: [...c.querySelectorAll('.figure')].map(f => f.children[0].textContent + ' | ' +
                                                              f.children[1].textContent),
        button: btn ? [btn.textContent, btn.disabled] : null,
      };
    });
    const box = document.getElementById('buildInfo');
    const t = document.getElementById('toast');
    return {
      area: cards.length ? cards : area.textContent,
      build: [...box.children].map(e => e.textContent),
      markup: box.querySelectorAll('*:not(h3):not(p):not(b):not(code)').length,
      toast: t.classList.contains('show') ? [t.textContent, getComputedStyle(t).backgroundColor]
                                          : null,
    };)";

// The card as kView gives it, compared whole, so any changed wording, extra badge or other button
// state fails. Each figure reads "value | label", and the button is its text followed by its
// disabled flag.
const json kWebviewCard = json::parse(R"js({
  "cls": "card active", "icon": "🌐", "name": "OS Webview (Kalmora Shell)",
  "badges": ["✓ ACTIVE", "100% compatible"],
  "desc": "Uses system browser engine — WebView2 on Windows, WebKit on macOS/Linux. 100% website compatibility. Every site works perfectly.",
  "figures": ["100% | Compatibility", "fast | Speed", "Uses Microsoft/Apple engine | Independence"],
  "button": ["✓ Currently Active", true]})js");

// Differs from the active card in kind as well as wording: the class is "disabled", there is a
// third badge, and the button is disabled with a text that offers no switch.
const json kServoCard = json::parse(R"js({
  "cls": "card disabled", "icon": "🧩", "name": "Servo (Rust-native)",
  "badges": ["NOT COMPILED", "70-80% compatible", "Independent"],
  "desc": "Mozilla's browser engine, written in Rust. 100% independent from Google/Microsoft/Apple. ~70-80% website compatibility. Growing rapidly.",
  "figures": ["70-80% | Compatibility", "fast | Speed", "Fully independent — pure Rust | Independence"],
  "button": ["Enable at build time", true]})js");

// Holds only for a release build without Servo where the webview is active; just the last line
// varies. The array is compared whole, so an added rebuild line would fail too.
json build_lines(const std::string& last_switched) {
  return json::array({"🔧 Build Information", "Servo compiled: ❌ No", "Build type: release",
                      "Active engine: 🌐 OS Webview", "Last switched: " + last_switched});
}

// The toast as the view gives it.
json toast(const std::string& text, const char* rgb) { return json::array({text, rgb}); }
// Colours are read through getComputedStyle, which gives them in this rgb() form with these
// spaces, so a hex value here would never match.
const char* const kGreen = "rgb(34, 197, 94)";
const char* const kGrey = "rgb(59, 72, 97)";
const char* const kRed = "rgb(239, 68, 68)";

// An engine file with `last_switched` as given (a JSON value).
std::string engine_file(const json& last_switched) {
  // Only last_switched varies. The other fields describe the webview as active and Servo as
  // missing, so the same two card constants hold whichever time is written.
  return json{{"active_engine", "webview"},
              {"servo_available", false},
              {"webview_version", "system"},
              {"servo_version", "not compiled"},
              {"last_switched", last_switched}}
      .dump(2);
}

// gtest builds a new fixture object for each test, so each has its own Browser and no test sees
// another's mocks or page state.
class EnginePage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first tab has to exist before open_page, which marks and queries it by the id "tab-1".
    wait_for_first_tab(browser);
    open_page();
  }

  // Loads the page afresh in the first tab and waits for its engine area.
  void open_page() {
    // Marked before navigating: tests also call this with the page already open, where the address
    // alone could not tell the old document from the new one.
    mark_page(browser, "tab-1");
    ASSERT_EQ(query(browser, "navigate_tab", {{"url", "kalmora://engine"}}), nullptr);
    ASSERT_TRUE(wait_for_page(browser, "tab-1", kEngine));
    // The page fills its engine area after it has loaded, so a view taken straight after
    // wait_for_page could still find the placeholder.
    ASSERT_TRUE(wait_until([&] {
      return page_eval(browser, "tab-1",
                       "return !document.querySelector('#engines .placeholder')") == true;
    }));
  }

  void write_engine_file(const std::string& text) {
    // The backend's engine file lies at this path under the profile. The page shows its contents
    // on the next load, so callers write first and then call open_page.
    const auto dir = std::filesystem::path(browser.profile()) / "config" / "kalmora-browser";
    std::filesystem::create_directories(dir);
    // Opening the stream truncates, so each case replaces the file of the one before. The
    // temporary stream closes at the end of this statement, so the text is fully written before
    // the function returns.
    std::ofstream(dir / "engine.json", std::ios::binary) << text;
  }

  // Tests that must see the state right after an action append kView to their own script instead,
  // so that no second evaluation comes between the two.
  json view() { return page_eval(browser, "tab-1", kView); }

  // Answers the page's calls from `answers` (command to {"value": v} or
  // {"reject": text}) and records them in window.__calls; then runs `body`
  // and gives the view.
  json with_mocks(const json& answers, const std::string& body) {
    // The answers are dumped straight into the script as a JavaScript literal. Everything runs in
    // one scope, so `body` must not declare answers, area, cards, box or t again. A command
    // without an entry is rejected but still recorded, so an unexpected call shows up in the list.
    // The mock and the list outlive this evaluation.
    return page_eval(browser, "tab-1", "const answers = " + answers.dump() + ";" + R"(
        window.__calls = [];
        __APP__.mocks.mockIPC((cmd, args) => {
          window.__calls.push({cmd, args});
          const a = answers[cmd];
          if (!a) return Promise.reject('not mocked: ' + cmd);
          return 'reject' in a ? Promise.reject(a.reject) : a.value;
        });
        )" + body + ";" + kView);
  }

  // The list sits on window, so a later evaluation can still read it; the next with_mocks call
  // empties it.
  json mocked_calls() { return page_eval(browser, "tab-1", "return window.__calls"); }

  Browser browser;
};

TEST_F(EnginePage, FreshProfileShowsTheWebViewActiveAndServoNotCompiled) {
  EXPECT_EQ(page_eval(browser, "tab-1", "return document.title"), "Engine Settings — KalmoraAI");
  json v = view();
  // Comparing the whole array also fixes the order, with the webview first.
  EXPECT_EQ(v["area"], json::array({kWebviewCard, kServoCard}));
  EXPECT_EQ(v["build"], build_lines("Never")) << "no rebuild line in this build";
  EXPECT_EQ(v["toast"], nullptr);
  EXPECT_EQ(page_eval(browser, "tab-1", R"(
      const [web, servo] = document.querySelectorAll('#engines .card');
      return [getComputedStyle(web).borderTopColor, getComputedStyle(servo).opacity,
              getComputedStyle(web.querySelector('.switch-btn')).backgroundColor];)"),
            json::array({kGreen, "0.5", kGreen}));
}

TEST_F(EnginePage, ExplanationQuotesTheBuildsOwnRebuildCommand) {
  // Asks the backend directly, past the page, so that its refusal and the page's explanation are
  // both held against the same build constant. A changed command then needs no edit here.
  json rejection = query(browser, "switch_engine", {{"engineId", "servo"}});
  EXPECT_EQ(rejection["rejected"],
            "Servo engine not compiled. Rebuild with: " + std::string(SERVO_REBUILD_COMMAND));
  EXPECT_EQ(page_eval(browser, "tab-1", "return document.getElementById('rebuildCmd').textContent"),
            std::string(SERVO_REBUILD_COMMAND));
}

TEST_F(EnginePage, EngineFileTimeShowsAsTextAndMarkupInItNeverRuns) {
  // The img is what would set the flag if the text were put in through innerHTML, since scripts
  // inserted that way do not run. The img and script would also be counted in the view's "markup",
  // while a parsed b would show only by its tags missing from the line.
  const std::string markup =
      R"(<img src="x" onerror="window.__ran = true"><script>window.__ran = true</script><b>b</b>)";
  // last_switched is json rather than a string so that a null can be written as well; both null
  // and the empty string show as "Never".
  const struct {
    json last_switched;
    std::string shown;
  } cases[] = {
      {"2026-03-04T05:06:07Z", "2026-03-04T05:06:07Z"},
      {markup, markup},
      {"", "Never"},
      {nullptr, "Never"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last_switched.dump());
    write_engine_file(engine_file(c.last_switched));
    open_page();
    pump_for(200ms);  // time for an image's error handler, were there one
    json v = view();
    EXPECT_EQ(v["build"], build_lines(c.shown));
    EXPECT_EQ(v["markup"], 0);
    EXPECT_EQ(v["area"], json::array({kWebviewCard, kServoCard}));
    // Compared inside the page because undefined has no JSON form. Each case loads a new document,
    // so a flag could not be left over from an earlier one.
    EXPECT_EQ(page_eval(browser, "tab-1", "return window.__ran === undefined"), true);
  }
}

TEST_F(EnginePage, SwitchesThroughTheRealBackendShowTheirToasts) {
  const std::string rebuild = std::string(SERVO_REBUILD_COMMAND);
  // The last id differs from a known one only in its capital letter and is refused as unknown, so
  // ids are matched with their case.
  const struct {
    const char* id;
    json toast;
  } cases[] = {
      {"webview", toast("No change needed.", kGrey)},
      {"servo", toast("Error: Servo engine not compiled. Rebuild with: " + rebuild, kRed)},
      {"Servo", toast("Error: Unknown: Servo", kRed)},
  };
  // Started once, before the loop. Each case expects a single request, which relies on
  // take_requests giving only those made since the last take.
  record_requests(browser, "tab-1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Dumping the id as JSON quotes it for the script. The await lets the switch finish before
    // kView reads the toast in the same evaluation, before it can fade.
    json v = page_eval(browser, "tab-1",
                       "await switchEngine(" + json(c.id).dump() + ");" + std::string(kView));
    EXPECT_EQ(v["toast"], c.toast);
    EXPECT_EQ(take_requests(browser, "tab-1"),
              json::array({request("switch_engine", {{"engineId", c.id}})}))
        << "nothing is loaded again";
    EXPECT_EQ(v["area"], json::array({kWebviewCard, kServoCard}));
  }
  EXPECT_TRUE(wait_until([&] { return view()["toast"].is_null(); }, 10s)) << "the toast goes";
  // Neither the switch to the engine already active nor the two refused ones may write the engine
  // file; this test never writes one itself.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(browser.profile()) / "config" /
                                       "kalmora-browser" / "engine.json"));
}

TEST_F(EnginePage, AvailableEngineOffersItsButtonAndASwitchLoadsAgain) {
  // An engine with status "available" does not occur in a build without Servo, hence the mocks.
  // The tags in its name show whether the page treats names as text.
  const json status = {{"active", "webview"},
                       {"last_switched", "2026-05-06T07:08:09Z"},
                       {"engines", json::array({{{"id", "webview"},
                                                 {"name", "OS Webview"},
                                                 {"status", "active"},
                                                 {"description", "d1"},
                                                 {"compatibility", "100%"},
                                                 {"speed", "fast"},
                                                 {"independence", "none"}},
                                                {{"id", "servo"},
                                                 {"name", "Servo <i>x</i>"},
                                                 {"status", "available"},
                                                 {"description", "d2"},
                                                 {"compatibility", "75%"},
                                                 {"speed", "fast"},
                                                 {"independence", "full"}}})}};
  // The status goes as JSON text and the other two as objects. Later tests send those two as text
  // as well, so the page has to accept both forms.
  const json answers = {
      {"get_engine_status", {{"value", status.dump()}}},
      {"get_engine_build_info", {{"value", {{"build_type", "debug"}, {"servo_compiled", true}}}}},
      {"switch_engine", {{"value", {{"restart_required", true}, {"switched", true}}}}}};
  // SetUp has already loaded the page from the real backend, so loadEngines is called again to
  // draw it from the mocks.
  json v = with_mocks(answers, "await loadEngines()");
  // Without cards the view gives the area's text instead of an array, so this and the size check
  // must stop the test before the indexing below.
  ASSERT_TRUE(v["area"].is_array()) << v;
  ASSERT_EQ(v["area"].size(), 2u);
  EXPECT_EQ(v["area"][1]["cls"], "card");
  EXPECT_EQ(v["area"][1]["badges"],
            json::parse(R"(["AVAILABLE", "75% compatible", "Independent"])"));
  // The false means that the button is enabled, and the tags in the name appear literally.
  EXPECT_EQ(v["area"][1]["button"], json::array({"Switch to Servo <i>x</i>", false}));
  EXPECT_EQ(v["build"], json::parse(R"(["🔧 Build Information", "Servo compiled: ✅ Yes",
      "Build type: debug", "Active engine: 🌐 OS Webview", "Last switched: 2026-05-06T07:08:09Z"])"));

  // A click on the card itself does nothing; its button switches.
  v = page_eval(browser, "tab-1",
                R"(
      window.__calls = [];
      const card = document.querySelectorAll('#engines .card')[1];
      card.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true}));
      card.querySelector('.switch-btn').dispatchEvent(
          new MouseEvent('click', {bubbles: true, cancelable: true}));
      await new Promise(r => setTimeout(r, 100));)" +
                    std::string(kView));
  // The click handler goes on after dispatchEvent returns, hence the script's 100 ms wait before
  // the view. The mocks installed above still answer here; only the call list was emptied.
  EXPECT_EQ(v["toast"], toast("✓ Engine switched! Restart browser to apply.", kGreen));
  // Had the click on the card switched too, there would be a second switch_engine. The two loads
  // follow because the answer said "switched": true.
  EXPECT_EQ(mocked_calls(),
            json::array({request("switch_engine", {{"engineId", "servo"}}),
                         request("get_engine_status"), request("get_engine_build_info")}));
}

TEST_F(EnginePage, SwitchAnswersThatTheBackendCannotGive) {
  // A null toast stands for an error whose wording comes from the JavaScript engine: "not json"
  // fails to parse, and null has no fields to read. An empty message falls back to "No change
  // needed.".
  const struct {
    json answer;
    json toast;
  } cases[] = {
      {{{"value", R"({"switched":false,"message":"<b>Busy</b>"})"}}, toast("<b>Busy</b>", kGrey)},
      {{{"value", {{"switched", false}, {"message", ""}}}}, toast("No change needed.", kGrey)},
      {{{"value", "not json"}}, nullptr},
      {{{"value", nullptr}}, nullptr},
      {{{"reject", "went wrong"}}, toast("Error: went wrong", kRed)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.dump());
    json v = with_mocks({{"switch_engine", c.answer}}, "await switchEngine('servo')");
    if (c.toast.is_null()) {
      ASSERT_TRUE(v["toast"].is_array()) << v;
      EXPECT_TRUE(v["toast"][0].get<std::string>().starts_with("Error: ")) << v["toast"];
      // The page is not loaded again between cases, so the colour also tells this toast from the
      // grey one that the case before the first error left behind.
      EXPECT_EQ(v["toast"][1], kRed);
    } else {
      EXPECT_EQ(v["toast"], c.toast);
    }
    // With "switched" false or an error the page must not load again; such a load would add
    // get_engine_status to this list.
    EXPECT_EQ(mocked_calls(), json::array({request("switch_engine", {{"engineId", "servo"}})}));
  }
}

TEST_F(EnginePage, BuildAnswersThatTheBackendCannotGive) {
  // The raw string becomes a JSON string, not a parsed object, so the mock answers with text. It
  // has no "engines", and its null time shows as "Never".
  const json status = R"({"active":"servo","last_switched":null})";
  // The rebuild line needs both an engine that is not compiled and a command that is not empty:
  // the first case has both, the second is compiled, the third has an empty command. A build type
  // that is empty or absent shows as "unknown".
  const struct {
    json build;
    json lines;  // after the three fixed lines
  } cases[] = {
      {{{"servo_compiled", false},
        {"build_type", ""},
        {"how_to_enable_servo", "<b>make servo</b>"}},
       {"Servo compiled: ❌ No", "Build type: unknown", "Active engine: 🧩 Servo",
        "Last switched: Never", "To enable Servo, rebuild: <b>make servo</b>"}},
      {{{"servo_compiled", true}, {"how_to_enable_servo", "make servo"}},
       {"Servo compiled: ✅ Yes", "Build type: unknown", "Active engine: 🧩 Servo",
        "Last switched: Never"}},
      {{{"servo_compiled", false}, {"build_type", "release"}, {"how_to_enable_servo", ""}},
       {"Servo compiled: ❌ No", "Build type: release", "Active engine: 🧩 Servo",
        "Last switched: Never"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.build.dump());
    json v = with_mocks({{"get_engine_status", {{"value", status}}},
                         {"get_engine_build_info", {{"value", c.build.dump()}}}},
                        "await loadEngines()");
    json lines = c.lines;
    // The cases list every line but the heading, which is the same for all and goes in front.
    lines.insert(lines.begin(), "🔧 Build Information");
    // This comparison is what catches the command being parsed as HTML: the line would then end in
    // "make servo" without its tags, while the markup count below ignores b elements.
    EXPECT_EQ(v["build"], lines);
    EXPECT_EQ(v["markup"], 0);
    EXPECT_EQ(v["area"], "") << "a status without engines leaves the area empty";
  }
}

TEST_F(EnginePage, FailedLoadsShowTheErrorAndKeepTheBuildBox) {
  const json build = {{"value", {{"build_type", "x"}, {"servo_compiled", false}}}};
  // The first two cases fail at the status, so the build information is never asked for; the last
  // two get past it and fail on the second answer. "JSON Parse error" and "null is not an object"
  // are the wording of WebKit's JavaScript engine, so only the start of the line is compared.
  const struct {
    json answers;
    std::string error;  // the start of the error line
    json calls;
  } cases[] = {
      {{{"get_engine_status", {{"reject", "status down"}}}},
       "Error loading engine status: status down",
       {request("get_engine_status")}},
      {{{"get_engine_status", {{"value", "{not json"}}}},
       "Error loading engine status: JSON Parse error",
       {request("get_engine_status")}},
      {{{"get_engine_status", {{"value", R"({"engines":[]})"}}},
        {"get_engine_build_info", {{"reject", "build down"}}}},
       "Error loading engine status: build down",
       {request("get_engine_status"), request("get_engine_build_info")}},
      {{{"get_engine_status", {{"value", "{}"}}}, {"get_engine_build_info", {{"value", nullptr}}}},
       "Error loading engine status: null is not an object",
       {request("get_engine_status"), request("get_engine_build_info")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.dump());
    json v = with_mocks(c.answers, "await loadEngines()");
    ASSERT_TRUE(v["area"].is_string()) << v;
    EXPECT_TRUE(v["area"].get<std::string>().starts_with(c.error)) << v["area"];
    // The box was drawn by the real load in SetUp, and the page is not loaded again between cases,
    // so it must still show the real build, not the mocked "x".
    EXPECT_EQ(v["build"], build_lines("Never")) << "the box keeps its earlier form";
    EXPECT_EQ(mocked_calls(), c.calls) << "the build information only after the status";
  }
  // Reads the error line left by the last case. Without such an element querySelector gives null
  // and getComputedStyle throws, so the check cannot pass by accident.
  EXPECT_EQ(
      page_eval(browser, "tab-1",
                "return getComputedStyle(document.querySelector('#engines .load-error')).color"),
      kRed);
}

TEST_F(EnginePage, WithoutThePageApiTheErrorLineShowsAndTheBuildBoxStaysLoading) {
  // The page API and the bridge serve top frames only: a frame has neither.
  json frame = page_eval(browser, "tab-1", R"(
      const f = document.createElement('iframe');
      f.src = 'engine.html';
      await new Promise(r => { f.onload = r; document.body.appendChild(f); });
      await new Promise(r => setTimeout(r, 100));
      const d = f.contentDocument;
      return [typeof f.contentWindow.__APP__, d.getElementById('engines').textContent,
              d.querySelector('#buildInfo p').textContent];)");
  // The frame has the page's own origin, so its document can be read from outside. The script
  // waits a little after onload because the frame's own load of the engines fails only after that.
  ASSERT_TRUE(frame.is_array()) << frame;
  EXPECT_EQ(frame[0], "undefined");
  EXPECT_TRUE(
      frame[1].get<std::string>().starts_with("Error loading engine status: null is not an object"))
      << frame[1];
  // Here no earlier load has filled the box, so a failure leaves the paragraph it started with.
  EXPECT_EQ(frame[2], "Loading...");
}

}  // namespace
}  // namespace kalmora::testing
