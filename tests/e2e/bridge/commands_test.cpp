// The backend's commands through the real bridge, from a built-in page.

#include <gtest/gtest.h>

#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

using nlohmann::json;

// Runs `calls` (an async function body using `call(cmd, args)`) in the chrome
// page; call() gives {ok, value} and keeps the answer's own key order in `keys`.
json in_chrome(Browser& browser, const std::string& calls) {
  // A refused command becomes {ok: false, value: reason} instead of a throw, so one eval can
  // collect answers and refusals side by side. `calls` is appended to the same function body and
  // must itself return what the test reads.
  auto r = browser.eval("main", R"(
    const call = async (cmd, args) => {
      try { const v = await __APP__.core.invoke(cmd, args);
            return {ok: true, value: v, keys: v && typeof v === 'object' ? Object.keys(v) : null}; }
      catch (e) { return {ok: false, value: e}; }
    };
  )" + calls);
  // ASSERT_TRUE needs a void function, so a failed eval is only recorded here and the caller goes
  // on with a null json, which then fails its own checks.
  EXPECT_TRUE(r) << r.error();
  return r ? r.value() : json();
}

// json keeps its objects sorted by key, so comparing objects can't show the order in which an
// answer was written; the arrays from Object.keys can.
TEST(Commands, AnswersComeBackAsTheirJsonWithKeysInTheirOrder) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  json r = in_chrome(browser, R"(return {
      sys: await call('system_info', {}),
      tivra: await call('tivra_execute', {code: '2 + 2'}),
      engine: await call('get_engine_status', {}),
      build: await call('get_engine_build_info', []),
      ai: await call('ai_query', {params: {prompt: 'q', keys: {gemini: 'k', claude: 'k'}}}),
    };)");
  EXPECT_EQ(r["sys"]["keys"], json({"arch", "cpus", "freeRamGB", "platform", "ramGB"}));
  EXPECT_EQ(r["sys"]["value"]["platform"], "linux");
  // A script's result is a string, so `keys` is null: 2 + 2 gives "4", not the number 4.
  EXPECT_EQ(r["tivra"], (json{{"ok", true}, {"value", "4"}, {"keys", nullptr}}));
  ASSERT_TRUE(r["engine"]["value"].is_string());
  EXPECT_EQ(json::parse(r["engine"]["value"].get<std::string>())["active"], "webview");
  EXPECT_EQ(r["build"]["value"], (json{{"build_type", "release"}, {"servo_compiled", false}}));
  EXPECT_EQ(r["ai"]["keys"], json({"mode", "results"}));
  // The request names gemini before claude, yet Claude is expected first: the results do not
  // follow the order of the request's keys.
  EXPECT_EQ(r["ai"]["value"]["results"][0]["name"], "Claude");
  EXPECT_EQ(r["ai"]["value"]["results"][1]["name"], "Gemini");
}

TEST(Commands, ArgumentErrorsRejectWithTheirTextFromDirectAndTaskCommands) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  json r = in_chrome(browser, R"(return [
      await call('add_bookmark', {}),
      await call('add_bookmark', {title: 5, url: 'u'}),
      await call('ai_fact_check', {text: 't', keys: null}),
      await call('switch_engine', {engineId: 'servo'}),
      await call('get_bookmarks', {}),
    ];)");
  EXPECT_EQ(r[0]["value"],
            "invalid args `title` for command `add_bookmark`: command add_bookmark missing "
            "required key title");
  EXPECT_EQ(r[1]["value"],
            "invalid args `title` for command `add_bookmark`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_EQ(r[2]["ok"], false);
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this prefix; what follows it is left open.
  EXPECT_EQ(
      r[2]["value"].get<std::string>().rfind("invalid args `keys` for command `ai_fact_check`", 0),
      0u);
  EXPECT_EQ(r[3]["value"].get<std::string>().rfind("Servo engine not compiled. Rebuild with: ", 0),
            0u);
  EXPECT_EQ(r[4]["value"], json::array()) << "no bookmark was added by the refused calls";
}

TEST(Commands, ADirectQueryOvertakesASlowTaskCommand) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // Loading main does not show that tab-1 exists, so the test waits for that window before it
  // sends navigate_tab.
  ASSERT_TRUE(wait_until([&] { return browser.app().get_window("tab-1").has_value(); }));
  // Uses invoke itself rather than call(): call() would turn a refusal into an ordinary answer and
  // still fill `seen`, while here it rejects Promise.all.
  json order = in_chrome(browser, R"(
      const seen = [];
      const slow = __APP__.core.invoke('navigate_tab', {url: 'kalmora://newtab'}).then(() => seen.push('navigate_tab'));
      const fast = __APP__.core.invoke('get_bookmarks', {}).then(() => seen.push('get_bookmarks'));
      await Promise.all([slow, fast]);
      return seen;)");
  EXPECT_EQ(order, json({"get_bookmarks", "navigate_tab"}));
}

TEST(Commands, ScriptThatNeverEndsLeavesThePageResponsive) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // The second script is sent only once the first was stopped, so its answer shows that scripts
  // still run after a cut-off.
  json r = in_chrome(browser, R"(
      const loop = await call('tivra_execute', {code: 'for (;;) {}'});
      const after = await call('tivra_execute', {code: '"still" + " here"'});
      return [loop, after];)");
  EXPECT_EQ(r[0]["ok"], false);
  EXPECT_EQ(r[0]["value"].get<std::string>().rfind("Tivra: RuntimeLimit: ", 0), 0u) << r[0];
  EXPECT_EQ(r[1]["value"], "\"still here\"");
}

// A built-in that ignores the evaluation bound keeps the interpreter busy, not
// the windows: a query sent after it is answered first, and the script's own
// late result is refused.
TEST(Commands, ASlowBuiltInHoldsUpNeitherTheWindowsNorOtherCommands) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // 7 to the power 300000 has 253530 digits, so a finished script would answer "253530"; the
  // refusal expected below shows that this result is dropped. call() resolves on a refusal too, so
  // `seen` gets both names.
  json r = in_chrome(browser, R"(
      const seen = [];
      const slow = call('tivra_execute', {code: '(7n ** 300000n).toString().length'})
          .then((answer) => { seen.push('tivra_execute'); return answer; });
      const fast = call('get_tabs', {}).then(() => seen.push('get_tabs'));
      const [answer] = await Promise.all([slow, fast]);
      return {seen, answer};)");
  EXPECT_EQ(r["seen"], json({"get_tabs", "tivra_execute"}));
  EXPECT_EQ(r["answer"]["value"], "Tivra: RuntimeLimit: exceeded maximum evaluation time");
}

// A lone surrogate in a page's string reaches the commands: those without
// arguments answer, and only the argument holding it is refused.
TEST(Commands, LoneSurrogatesAreRefusedOnlyWhereTheyAreRead) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // The raw string hands the backslashes to the page unchanged, so JavaScript makes the surrogates
  // and the C++ source text holds only their escapes.
  json r = in_chrome(browser, R"(return [
      await call('get_tabs', {x: '\ud800'}),
      await call('system_info', '\udc00'),
      await call('add_bookmark', {title: 'a\ud800', url: 'u'}),
      await call('add_bookmark', {title: 't', url: 'u', note: ['\udbff']}),
      await call('get_bookmarks', {}),
      await call('tivra_execute', {code: '"\ud800"'}),
      await call('plugin:os|hostname', {x: '\ud800'}),
    ];)");
  EXPECT_TRUE(r[0]["ok"]) << r[0];
  EXPECT_TRUE(r[0]["value"].is_array());
  EXPECT_EQ(r[1]["value"]["platform"], "linux");
  EXPECT_EQ(r[2]["value"],
            "invalid args `title` for command `add_bookmark`: invalid unicode: lone surrogate "
            "in string");
  // The surrogate sits in `note`, which does not stop the command, so this bookmark is added; the
  // refused title before it leaves it the only one.
  EXPECT_TRUE(r[3]["ok"]) << r[3];
  ASSERT_EQ(r[4]["value"].size(), 1u);
  EXPECT_EQ(r[4]["value"][0]["title"], "t");
  EXPECT_EQ(r[5]["value"],
            "invalid args `code` for command `tivra_execute`: invalid unicode: lone surrogate "
            "in string");
  // The window shell's own commands are not given one.
  EXPECT_EQ(r[6]["value"], "malformed IPC request");
}

// Scripts sent together wait their turn and are answered in order.
TEST(Commands, ScriptsSentTogetherAreAnsweredInTurn) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // map sends all three without waiting. The later two succeed behind a script that used up its
  // whole time, so waiting is not charged against a script's own bound.
  json r = in_chrome(browser, R"(
      const seen = [];
      const codes = ['for (;;) {}', '1 + 1', '"three"'];
      const answers = await Promise.all(codes.map((code, i) =>
          call('tivra_execute', {code}).then((answer) => { seen.push(i); return answer.value; })));
      return {seen, answers};)");
  EXPECT_EQ(r["seen"], json({0, 1, 2}));
  EXPECT_EQ(r["answers"],
            json({"Tivra: RuntimeLimit: exceeded maximum evaluation time", "2", "\"three\""}));
}

// While one script runs, eight more may wait; the one after them is refused
// at once, and those that waited are answered in turn.
TEST(Commands, AScriptBeyondTheWaitingOnesIsRefused) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  // `codes` holds ten scripts: 0 runs, 1 to 8 fill the waiting places and 9 is one too many.
  // slice(1) renumbers from 0, so i + 1 restores the index.
  json r = in_chrome(browser, R"(
      const seen = [];
      const codes = ['(7n ** 300000n).toString().length'];
      for (let i = 1; i <= 9; i++) codes.push(String(i));
      const send = (code, i) =>
          call('tivra_execute', {code}).then((answer) => { seen.push(i); return answer.value; });
      // The slow one first, and running (it takes its full 200 ms) before
      // the others arrive: the one running is not among the waiting.
      const first = send(codes[0], 0);
      await new Promise((r) => setTimeout(r, 50));
      const answers = await Promise.all([first, ...codes.slice(1).map((code, i) => send(code, i + 1))]);
      return {seen, answers};)");
  // 9 comes first because its refusal does not wait for 0 to finish.
  EXPECT_EQ(r["seen"], json({9, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Promise.all keeps the order of sending, so the refusal that was seen first stands last here.
  EXPECT_EQ(r["answers"],
            json({"Tivra: RuntimeLimit: exceeded maximum evaluation time", "1", "2", "3", "4", "5",
                  "6", "7", "8", "Tivra: RuntimeLimit: too many scripts waiting"}));
}

}  // namespace
}  // namespace kalmora::testing
