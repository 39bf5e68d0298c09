// What the bridge takes from whom: a large call from an outside page is
// refused in the page's own process while the browser goes on answering,
// every caller is held to the size limit, and event callbacks reach only the
// document that registered them.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>

#include "bridge/bridge.h"
#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/page_helpers.h"

namespace kalmora::testing {
namespace {

long resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

TEST(BridgeLimits, LargeCallOfAnOutsidePageIsRefusedWhileTheBrowserAnswers) {
  LoopbackServer server;
  server.serve("/big.html", "<!doctype html><title>big</title>");
  Browser browser;
  wait_for_first_tab(browser);
  ASSERT_TRUE(query(browser, "create_tab", {{"url", server.url("/big.html")}}).is_object());
  ASSERT_TRUE(wait_for_page(browser, "tab-2", server.url("/big.html")));
  const long before = resident_kib();

  ASSERT_EQ(page_eval(browser, "tab-2", R"(
    window.__big = __APP__.core.invoke('get_tabs', {blob: 'x'.repeat(100 * 1024 * 1024)})
      .then(v => ({ok: true, value: v}), e => ({ok: false, value: e}));
    return true;)"),
            true);
  // Answered meanwhile: the main thread is free.
  EXPECT_TRUE(query(browser, "get_tabs").is_array());
  EXPECT_EQ(page_eval(browser, "tab-2", "return await window.__big"),
            (json{{"ok", false}, {"value", "Command get_tabs not allowed by ACL"}}));
  std::cerr << "browser process grew by " << (resident_kib() - before) / 1024
            << " MiB over the refused 100 MB call\n";
}

// How a message of a built-in page reaches the bridge.
struct Sent {
  const char* name;
  const char* body;  // evaluated in the page's world, or the bridge world
  bool bridge_world;
  json expected;
};

const json kTooLarge = {{"ok", false}, {"value", shell::kMessageTooLarge}};

const Sent kSent[] = {
    {"small call", "return await call({text: 'x'});", false, {{"ok", true}, {"value", "1.0.0"}}},
    {"65 MiB of ASCII", "return await call({text: 'x'.repeat(65 * 1024 * 1024)});", false,
     kTooLarge},
    // 22 Mi characters, each three bytes long: 66 MiB on the wire.
    {"66 MiB of three-byte characters",
     "return await call({text: '\\u20ac'.repeat(22 * 1024 * 1024)});", false, kTooLarge},
    {"65 MiB past the relay", R"(
       const text = JSON.stringify({id: 1, cmd: 'plugin:app|version', origin: location.origin,
                                    args: {text: 'x'.repeat(65 * 1024 * 1024)}});
       return JSON.parse(await window.webkit.messageHandlers.kalmora_ipc.postMessage(text));)",
     true, kTooLarge},
};

TEST(BridgeLimits, EveryCallerIsHeldToTheSizeLimit) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  ASSERT_TRUE(browser.open_window("tab-5", shell::WebviewPage::app("index.html")));
  for (const Sent& sent : kSent) {
    SCOPED_TRACE(sent.name);
    const std::string call =
        "const call = args => __APP__.core.invoke('plugin:app|version', args)"
        ".then(v => ({ok: true, value: v}), e => ({ok: false, value: e}));";
    auto r = browser.eval("tab-5", sent.bridge_world ? sent.body : call + sent.body, 60s,
                          sent.bridge_world ? shell::kBridgeWorld : nullptr);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r.value(), sent.expected);
  }
}

// A large call of a built-in page, started and left in flight; its answer
// lands in window.__big.
struct LargeCall {
  const char* name;
  const char* command;
  const char* args;  // evaluated in the page
  json answer;       // what it answers; an empty array: any array
};

const LargeCall kLargeCalls[] = {
    {"10 MiB typed array", "get_tabs", "new Uint8Array(10 * 1024 * 1024).fill(7)",
     json::array()},
    {"30 MiB of text", "plugin:app|version", "({text: 'x'.repeat(30 * 1024 * 1024)})", "1.0.0"},
    {"60 MiB of text", "plugin:app|version", "({text: 'x'.repeat(60 * 1024 * 1024)})", "1.0.0"},
};

TEST(BridgeLimits, TheChromeIsAnsweredWhileALargeCallOfABuiltInPageIsRead) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  ASSERT_TRUE(browser.open_window("tab-5", shell::WebviewPage::app("index.html")));
  for (const LargeCall& call : kLargeCalls) {
    SCOPED_TRACE(call.name);
    ASSERT_EQ(page_eval(browser, "tab-5",
                        std::string("window.__big = {done: false}; const args = ") + call.args +
                            "; window.__big.answer = __APP__.core.invoke(" +
                            json(call.command).dump() + R"(, args)
                              .then(v => ({ok: true, value: v}), e => ({ok: false, value: e}))
                              .then(r => { window.__big.done = true; return r; });
                            return true;)"),
              true);
    // The chrome's own call is answered first, the large one still in flight.
    EXPECT_TRUE(query(browser, "get_tabs").is_array());
    EXPECT_EQ(page_eval(browser, "tab-5", "return window.__big.done"), false);
    auto r = browser.eval("tab-5", "return await window.__big.answer", 120s);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r.value()["ok"], true) << r.value()["value"];
    if (call.answer.is_array())
      EXPECT_TRUE(r.value()["value"].is_array());
    else
      EXPECT_EQ(r.value()["value"], call.answer);
  }
}

// A call longer than one post arrives whole, in its order among the calls of
// its page, whichever characters its pieces end on.
TEST(BridgeLimits, LongCallsArriveWholeAndInOrder) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  ASSERT_TRUE(browser.open_window("tab-5", shell::WebviewPage::app("index.html")));
  auto r = browser.eval("tab-5", R"(
    const inv = (cmd, args) => __APP__.core.invoke(cmd, args);
    // Surrogate pairs on either side of a piece's end, and three-byte
    // characters, over three pieces each.
    const titles = ['\u{1F600}'.repeat(1300000), 'a' + '\u{1F600}'.repeat(1300000),
                    '\u20ac'.repeat(2500000)];
    // Sent at once: the short calls between the long ones must not overtake them.
    const sent = [];
    for (const t of titles) {
      sent.push(inv('add_bookmark', {title: t, url: 'https://example.com/' + t.length}));
      sent.push(inv('get_bookmarks', {}).then(b => b.length));
    }
    const counts = (await Promise.all(sent)).filter(n => n !== null);
    const stored = await inv('get_bookmarks', {});
    return {counts, same: stored.map((b, i) => b.title === titles[i])};)",
                        120s);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value(), (json{{"counts", {1, 2, 3}}, {"same", {true, true, true}}}));
}

// A typed array reaches the program's commands as a raw byte body.
TEST(BridgeLimits, TypedArraysArriveAsARawByteBody) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  EXPECT_EQ(page_eval(browser, "main", R"(
    return await __APP__.core.invoke('switch_tab', new Uint8Array([0, 1, 255]))
        .then(v => ({ok: true, value: v}), e => ({ok: false, value: e}));)"),
            (json{{"ok", false},
                  {"value",
                   "invalid args `tabId` for command `switch_tab`: command switch_tab expected a "
                   "value for key tabId but the IPC call used a bytes payload"}}));
}

// Records in window.__heard every callback event that reaches the page.
const char* kRecordCallbacks = R"(
  window.__heard = [];
  document.addEventListener('kalmora-ipc-callback', e => window.__heard.push(JSON.parse(e.detail)));
  return true;)";

json emit_ping(const Browser& b) {
  return b.invoke("main", "plugin:event|emit", {{"event", "ping"}, {"payload", 7}});
}

TEST(BridgeLimits, EventCallbacksReachOnlyTheDocumentThatRegisteredThem) {
  Browser browser;
  ASSERT_TRUE(browser.wait_for_load("main"));
  ASSERT_TRUE(browser.open_window("tab-5", shell::WebviewPage::app("index.html")));
  ASSERT_EQ(page_eval(browser, "tab-5", std::string(kRecordCallbacks)), true);
  ASSERT_EQ(page_eval(browser, "tab-5", R"(
    window.__got = [];
    await __APP__.event.listen('ping', e => window.__got.push(e.payload));
    return true;)"),
            true);
  ASSERT_EQ(emit_ping(browser)["ok"], true);
  EXPECT_TRUE(
      wait_until([&] { return page_eval(browser, "tab-5", "return window.__got") == json{7}; }));

  // A registration that names another document (one gone by the time it
  // arrives) gets nothing into this one.
  auto stale = browser.eval("tab-5", R"(
    const text = 'call\n' + location.origin + '\na-document-gone\n' +
        JSON.stringify({id: 1, cmd: 'plugin:event|listen', args: {event: 'ping', handler: 4242}});
    return JSON.parse(await window.webkit.messageHandlers.kalmora_ipc.postMessage(text)).ok;)",
                            15s, shell::kBridgeWorld);
  ASSERT_TRUE(stale && stale.value() == true);
  ASSERT_EQ(page_eval(browser, "tab-5", "window.__heard = []; return true"), true);
  ASSERT_EQ(emit_ping(browser)["ok"], true);
  EXPECT_TRUE(wait_until([&] {
    return page_eval(browser, "tab-5", "return window.__got") == json{7, 7};
  }));
  pump_for(300ms);
  json heard = page_eval(browser, "tab-5", "return window.__heard.map(h => h.callback)");
  ASSERT_EQ(heard.size(), 1u) << heard;
  EXPECT_NE(heard[0], 4242);

  // The next document of the same web view hears nothing of either.
  mark_page(browser, "tab-5");
  ASSERT_EQ(page_eval(browser, "tab-5", "location.href = 'newtab.html'; return true"), true);
  ASSERT_TRUE(wait_for_page(browser, "tab-5", app_page("newtab.html")));
  ASSERT_EQ(page_eval(browser, "tab-5", std::string(kRecordCallbacks)), true);
  ASSERT_EQ(emit_ping(browser)["ok"], true);
  pump_for(500ms);
  EXPECT_EQ(page_eval(browser, "tab-5", "return window.__heard"), json::array());
}

}  // namespace
}  // namespace kalmora::testing
