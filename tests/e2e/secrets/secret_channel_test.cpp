// Who may ask for the application secret: only a top-level document of the
// application origin, with a request no larger than one needs. Everything
// else is refused in the page's own process, so none of it reaches the
// browser, which goes on answering meanwhile.

#include "secrets/secret_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/ai_page_helpers.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/private_keyring.h"

namespace kalmora::testing {
namespace {

// Defines sendSecretRequest(bytes, waitMs): dispatches a "read" request,
// its "op" padded to make the text `bytes` long when that is longer, and gives
// the answer, or null when none came within `waitMs`. A document that is
// messaged {secretBytes, waitMs} sends one and posts {secretAnswer} back.
const char* kSendRequest = R"(
  if (!window.sendSecretRequest) {
    window.sendSecretRequest = (bytes, waitMs) => new Promise(resolve => {
      const id = 4242, plain = JSON.stringify({id, op: 'read'});
      const detail = bytes <= plain.length ? plain
          : JSON.stringify({id, op: 'read' + ' '.repeat(bytes - plain.length)});
      let timer;
      const heard = e => {
        const a = JSON.parse(e.detail);
        if (a.id !== id) return;
        clearTimeout(timer);
        document.removeEventListener('kalmora-secret-response', heard);
        resolve(a);
      };
      document.addEventListener('kalmora-secret-response', heard);
      timer = setTimeout(() => {
        document.removeEventListener('kalmora-secret-response', heard);
        resolve(null);
      }, waitMs);
      document.dispatchEvent(new CustomEvent('kalmora-secret-request', {detail}));
    });
    addEventListener('message', async e => {
      if (!e.data || typeof e.data.secretBytes !== 'number') return;
      e.source.postMessage({secretAnswer: await sendSecretRequest(e.data.secretBytes, e.data.waitMs)}, '*');
    });
  }
)";

std::string page_with_sender(const std::string& title) {
  return "<!doctype html><title>" + title + "</title><script>" + kSendRequest + "</script>";
}

// Frames of the tab's document, made once each: `frameAt(src)` gives the
// frame, loaded; `askFrame(src, bytes, waitMs)` has it send a request and
// gives the answer it got.
const char* kFrames = R"(
  const frameAt = async src => {
    window.__frames = window.__frames || {};
    if (!window.__frames[src]) {
      const f = document.createElement('iframe');
      await new Promise(r => { f.onload = r; f.src = src; document.body.appendChild(f); });
      window.__frames[src] = f;
    }
    return window.__frames[src];
  };
  const askFrame = async (src, bytes, waitMs) => {
    const f = await frameAt(src);
    return new Promise(resolve => {
      const timer = setTimeout(() => resolve('no reply from the frame'), 15000);
      addEventListener('message', function heard(e) {
        if (e.source !== f.contentWindow || !e.data || !('secretAnswer' in e.data)) return;
        removeEventListener('message', heard);
        clearTimeout(timer);
        resolve(e.data.secretAnswer);
      });
      f.contentWindow.postMessage({secretBytes: bytes, waitMs}, '*');
    });
  };
  // Its own script and an opaque origin.
  const dataFrame = 'data:text/html,' +
      encodeURIComponent('<!doctype html><title>data frame</title><script>' + sendSource + '</scr' + 'ipt>');
  // A same-origin frame's document is reached directly.
  const askSameOriginFrame = async (src, bytes, waitMs) => {
    const w = (await frameAt(src)).contentWindow;
    w.eval(sendSource);
    return w.sendSecretRequest(bytes, waitMs);
  };
)";

constexpr std::size_t kSmall = 0;  // as a page sends it
constexpr std::size_t kJustOver = shell::kMaxSecretRequestBytes + 1;
constexpr std::size_t kHuge = 100 * 1024 * 1024;

class SecretChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start_private_keyring(keyring_dir.path()));
    site.serve("/attacker.html", page_with_sender("attacker"));
    site.serve("/frame.html", page_with_sender("frame"));
    wait_for_first_tab(browser);
  }
  // A new tab on `url`, once its document `ready` holds; gives its label.
  std::string open_tab(const std::string& url, const std::string& ready) {
    json tab = query(browser, "create_tab", {{"url", url}, {"incognito", false}});
    if (!tab.is_object() || !tab["id"].is_string()) return "";
    std::string label = tab["id"];
    bool loaded = wait_until([&] {
      auto r = browser.eval(label, "return document.readyState === 'complete' && (" + ready + ")",
                            2s);
      return r && r.value() == true;
    });
    return loaded ? label : "";
  }
  TempDir keyring_dir{"kalmora-keyring"};
  LoopbackServer site;
  Browser browser;
};

const json kTooLarge = {{"id", 4242}, {"ok", false}, {"value", shell::kSecretRequestTooLarge}};
const json kRefused = {{"id", 4242}, {"ok", false}, {"value", shell::kSecretRefused}};
const json kNothingStored = {{"id", 4242}, {"ok", true}, {"value", nullptr}};

TEST_F(SecretChannel, OnlyATopLevelAppDocumentsSmallRequestReachesTheBrowser) {
  const std::string app = open_ai_tab(browser);
  // A built-in tab hands a web page's frame to the tab's own navigation, so
  // that frame is met in a plain window of the application origin.
  const std::string framing = "framing";
  ASSERT_TRUE(browser.open_window(framing, shell::WebviewPage::app("ai.html")));
  const std::string web = open_tab(site.url("/attacker.html"), "document.title === 'attacker'");
  const std::string data =
      open_tab("data:text/html,<title>data</title>", "location.protocol === 'data:'");
  std::string blob = open_tab(site.url("/attacker.html"), "document.title === 'attacker'");
  ASSERT_FALSE(app.empty() || web.empty() || data.empty() || blob.empty());
  ASSERT_TRUE(browser.eval(blob, R"(
      location.href = URL.createObjectURL(new Blob(['<!doctype html><title>blob</title>'],
                                                   {type: 'text/html'}));
      return true;)"));
  ASSERT_TRUE(wait_until([&] {
    auto r = browser.eval(blob, "return location.protocol === 'blob:' && document.title === 'blob'",
                          2s);
    return r && r.value() == true;
  }));

  const struct {
    const char* where;
    std::string tab;
    std::string send;  // evaluated with `bytes` and `waitMs`
    json answers[3];   // to a request as a page sends it, one just over the limit, 100 MB
  } cases[] = {
      {"a top-level page of the application origin", app, "sendSecretRequest(bytes, waitMs)",
       {kNothingStored, kTooLarge, kTooLarge}},
      {"a top-level web page", web, "sendSecretRequest(bytes, waitMs)",
       {kRefused, kRefused, kRefused}},
      {"a top-level data: document", data, "sendSecretRequest(bytes, waitMs)",
       {kRefused, kRefused, kRefused}},
      {"a top-level blob: document of a web page", blob, "sendSecretRequest(bytes, waitMs)",
       {kRefused, kRefused, kRefused}},
      // No script of the shell runs in a frame: nothing answers there.
      {"a frame of the application origin in a built-in page", app,
       "askSameOriginFrame('ai.html', bytes, waitMs)", {nullptr, nullptr, nullptr}},
      {"a web page's frame in a built-in page", framing,
       "askFrame(" + json(site.url("/frame.html")).dump() + ", bytes, waitMs)",
       {nullptr, nullptr, nullptr}},
      {"a data: frame in a built-in page", app, "askFrame(dataFrame, bytes, waitMs)",
       {nullptr, nullptr, nullptr}},
      {"a frame of a web page", web, "askSameOriginFrame('/frame.html', bytes, waitMs)",
       {nullptr, nullptr, nullptr}},
  };
  const std::size_t sizes[] = {kSmall, kJustOver, kHuge};
  for (const auto& c : cases) {
    for (int i = 0; i < 3; i++) {
      SCOPED_TRACE(std::string(c.where) + ", request " + std::to_string(i));
      const std::size_t before = shell::secret_messages_received();
      const int wait_ms = c.answers[i].is_null() ? 500 : 10000;
      auto answer = browser.eval(c.tab,
                                 std::string(kSendRequest) + "const sendSource = " +
                                     json(kSendRequest).dump() + ";" + kFrames +
                                     "const bytes = " + std::to_string(sizes[i]) +
                                     ", waitMs = " + std::to_string(wait_ms) +
                                     "; return await " + c.send + ";",
                                 60s);
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(answer.value(), c.answers[i]);
      // The page's process sends what it posts ahead of the evaluation's result.
      const bool posted = c.answers[i] == kNothingStored;
      EXPECT_EQ(shell::secret_messages_received() - before, posted ? 1u : 0u);
    }
  }
}

TEST_F(SecretChannel, ARequestPostedPastTheIsolatedWorldIsRefusedUnreadWhenTooLarge) {
  const std::string app = open_ai_tab(browser);
  ASSERT_FALSE(app.empty());
  const struct {
    std::size_t bytes;
    json answer;
  } cases[] = {
      {shell::kMaxSecretRequestBytes, {{"ok", true}, {"value", nullptr}}},
      {shell::kMaxSecretRequestBytes + 1,
       {{"ok", false}, {"value", shell::kSecretRequestTooLarge}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // A well-formed request that the shell would answer, padded to `bytes`.
    auto r = browser.eval(app, "const bytes = " + std::to_string(c.bytes) + R"(;
        const blank = JSON.stringify({op: 'read', origin: location.origin, top: true, pad: ''}).length;
        const text = JSON.stringify({op: 'read', origin: location.origin, top: true,
                                     pad: 'x'.repeat(bytes - blank)});
        return [text.length, JSON.parse(await window.webkit.messageHandlers.kalmora_secret.postMessage(text))];)",
                          15s, shell::kBridgeWorld);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r.value(), json::array({c.bytes, c.answer}));
  }
}

TEST_F(SecretChannel, LargeRequestsOfAWebPageAreRefusedWhileTheBrowserAnswers) {
  const std::string web = open_tab(site.url("/attacker.html"), "document.title === 'attacker'");
  ASSERT_FALSE(web.empty());
  const std::size_t before = shell::secret_messages_received();
  // Ten requests of 100 MB, one after another; the first is sent before this
  // evaluation ends.
  ASSERT_EQ(page_eval(browser, web, R"(
      window.__attack = {answers: [], done: false};
      const one = () => sendSecretRequest(100 * 1024 * 1024, 2000).then(a => window.__attack.answers.push(a));
      const first = one();
      window.__attack.finished = (async () => {
        await first;
        for (let i = 1; i < 10; i++) {
          await new Promise(r => setTimeout(r, 0));
          await one();
        }
        window.__attack.done = true;
        return window.__attack.answers;
      })();
      return true;)"),
            true);
  // Answered while the attack still runs: the browser's main thread is free.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(query(browser, "get_tabs").is_array());
  std::cerr << "the chrome's command was answered in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - asked)
                   .count()
            << " ms during the attack\n";
  EXPECT_EQ(page_eval(browser, web, "return window.__attack.done"), false);

  auto answers = browser.eval(web, "return await window.__attack.finished", 120s);
  ASSERT_TRUE(answers) << answers.error();
  EXPECT_EQ(answers.value(), json(std::vector<json>(10, kRefused)));
  EXPECT_EQ(shell::secret_messages_received(), before);
}

}  // namespace
}  // namespace kalmora::testing
