// The AI chat page in a tab of its own: asking, the blocks behind their
// confirmation bars, the settings view, and the provider keys kept encrypted
// with a key from the desktop keyring.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/loopback/loopback_server.h"
#include "e2e/pages/ai_page_helpers.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"
#include "e2e/support/private_keyring.h"

// X11 last: its macros clash with names in the headers above.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace kalmora::testing {
namespace {

const std::string kSchema = "com.kalmorasoft.aibrowser.AppSecret";
const std::string kOrigin = "kalmora-app://localhost";

// The keyring comes up before the browser, which finds it at its first use.
struct KeyringFirst {
  explicit KeyringFirst(const std::string& dir) { ok = start_private_keyring(dir); }
  bool ok = false;
};

class AiPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keyring.ok) << "gnome-keyring-daemon did not start";
    wait_for_first_tab(browser);
    tab = open_ai_tab(browser);
    ASSERT_FALSE(tab.empty());
  }
  TempDir keyring_dir{"kalmora-keyring"};
  KeyringFirst keyring{keyring_dir.path()};
  Browser browser;
  std::string tab;
};

TEST_F(AiPage, LoadsWithTheWelcomeTheQuickPromptsAndTheQuorvaneChip) {
  EXPECT_EQ(page_eval(browser, tab, R"(return {
      title: document.title,
      welcome: !!document.getElementById('welcome'),
      quick: [...document.querySelectorAll('#qk .qb')].map(q => q.textContent),
      chips: [...document.querySelectorAll('.chip')].map(c => [c.textContent, c.classList.contains('on')]),
      mode, lc: _lc, rows: document.querySelectorAll('#msgs .msg-u, #msgs .msg-a').length,
      settings: getComputedStyle(document.getElementById('stg-view')).display})"),
            json({{"title", "KalmoraAI"},
                  {"welcome", true},
                  {"quick",
                   {"⚡ What is The Lumerest?", "🎬 Generate Video Script", "🔬 Test Fact Check",
                    "🌐 Translate to Urdu", "📊 Compare Browsers"}},
                  {"chips", json::array({json::array({"🧠 Quorvane", true}),
                                         json::array({"⚡ Single", false}),
                                         json::array({"🔬 Fact Check", false})})},
                  {"mode", "quorvane"},
                  {"lc", 0},
                  {"rows", 0},
                  {"settings", "none"}}));
}

TEST_F(AiPage, ABlankQuestionSendsNothingAndAddsNoRow) {
  record_requests(browser, tab);
  EXPECT_EQ(page_eval(browser, tab, R"(
      const f = document.getElementById('inpt');
      f.value = '  \n\t ';
      f.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
      document.getElementById('snd').click();
      await new Promise(r => setTimeout(r, 300));
      return [document.querySelectorAll('#msgs > div').length, !!document.getElementById('welcome'),
              _lc];)"),
            json::array({2, true, 0}));
  EXPECT_EQ(take_requests(browser, tab), json::array());
}

// Presses and releases `keysym` through the X server, Shift held when asked.
void press_key(KeySym keysym, bool shift = false) {
  Display* d = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  KeyCode shift_code = XKeysymToKeycode(d, XK_Shift_L), code = XKeysymToKeycode(d, keysym);
  if (shift) XTestFakeKeyEvent(d, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shift_code, False, CurrentTime);
  XFlush(d);
  pump_for(100ms);
}

TEST_F(AiPage, TypedShiftEnterBreaksTheLineAndEnterSends) {
  record_requests(browser, tab);
  browser.app().get_window(tab)->focus();
  ASSERT_TRUE(wait_until([&] {
    auto f = browser.app().get_window(tab)->is_focused();
    return f && f.value();
  }));
  ASSERT_TRUE(browser.eval(tab, "document.getElementById('inpt').focus(); return true"));
  press_key(XK_a);
  press_key(XK_Return, /*shift=*/true);
  press_key(XK_b);
  EXPECT_EQ(page_eval(browser, tab, "return [document.getElementById('inpt').value, _lc]"),
            json::array({"a\nb", 0}));
  press_key(XK_Return);
  ASSERT_TRUE(wait_until([&] {
    return page_eval(browser, tab, "return document.querySelectorAll('.msg-a').length") == 1;
  }));
  EXPECT_EQ(page_eval(browser, tab, "return document.querySelector('.msg-u .bub').textContent"),
            "a\nb");
  EXPECT_EQ(take_requests(browser, tab)[0]["args"]["params"]["prompt"], "a\nb");
  EXPECT_EQ(page_eval(browser, tab, "return document.getElementById('inpt').value"), "");
}

TEST_F(AiPage, QuorvaneWithTwoKeysShowsTheirRowsBehindTheBarUntilRevealed) {
  ASSERT_EQ(save_in_settings(browser, tab,
                             {{"gemini", "  AIza-test-gemini  "}, {"claude", "sk-ant-test"}}),
            "saved");
  record_requests(browser, tab);
  json block = ask(browser, tab, "  What is new?  ");

  json sent = take_requests(browser, tab);
  ASSERT_EQ(sent.size(), 1u) << sent;
  EXPECT_EQ(sent[0],
            request("ai_query",
                    {{"params",
                      {{"prompt", "What is new?"},
                       {"system", "You are KalmoraAI, The Lumerest."},
                       {"mode", "parallel"},
                       {"keys", {{"claude", "sk-ant-test"}, {"gemini", "AIza-test-gemini"}}}}}}));
  EXPECT_EQ(block["id"], "r2") << "the loading row took 1";
  EXPECT_EQ(block["bar"], true);
  EXPECT_EQ(block["shown"], false);
  EXPECT_EQ(block["button"], json::array({"Show AI Results", "show-btn locked", true}));
  EXPECT_EQ(block["rows"],
            json::array({json::array({"pn", "🤖 Claude"}),
                         json::array({"bub", "<p>[Claude — JS fallback in ai.html]</p>"}),
                         json::array({"pn", "🤖 Gemini"}),
                         json::array({"bub", "<p>[Gemini — JS fallback in ai.html]</p>"})}));
  EXPECT_EQ(page_eval(browser, tab,
                      "return [!!document.getElementById('welcome'), "
                      "!!document.getElementById('qk'), document.getElementById('inpt').value]"),
            json::array({false, false, ""}));

  // Pressing the locked button does nothing; ticking readies it, unticking locks it again.
  const std::string id = block["id"];
  EXPECT_EQ(press_show(browser, tab, id)["shown"], false);
  EXPECT_EQ(tick(browser, tab, id)["button"],
            json::array({"Show AI Results", "show-btn ready", false}));
  EXPECT_EQ(tick(browser, tab, id)["button"],
            json::array({"Show AI Results", "show-btn locked", true}));
  tick(browser, tab, id);
  json revealed = press_show(browser, tab, id);
  EXPECT_EQ(revealed["bar"], false);
  EXPECT_EQ(revealed["shown"], true);

  // A later answer leaves the revealed block as it is.
  json next = ask(browser, tab, "again");
  EXPECT_EQ(next["shown"], false);
  EXPECT_EQ(block_summary(browser, tab, id)["shown"], true);
}

TEST_F(AiPage, FactCheckWithoutKeysShowsTheNoKeysRowBehindTheFactCheckBar) {
  record_requests(browser, tab);
  json block = ask(browser, tab, "The sky is green", "factcheck");
  EXPECT_EQ(take_requests(browser, tab),
            json::array({request("ai_fact_check",
                                 {{"text", "The sky is green"}, {"keys", json::object()}})}));
  EXPECT_EQ(block["id"], "fc2");
  EXPECT_EQ(block["bar"], true);
  EXPECT_EQ(block["button"], json::array({"Show Fact Check Results", "show-btn locked", true}));
  EXPECT_EQ(block["label"],
            "I understand: Trust Scores measure AI consensus, NOT factual truth. A high score does "
            "NOT guarantee accuracy. I will verify independently.");
  EXPECT_EQ(block["rows"], json::array({json::array({"pn", "? "}),
                                        json::array({"err", "No API keys. Click ⚙ to add."})}));
  EXPECT_EQ(block["score"], nullptr) << "the backend gives no cross-reference";
}

TEST_F(AiPage, TheQuickFactCheckPromptSelectsTheFactCheckChip) {
  record_requests(browser, tab);
  EXPECT_EQ(page_eval(browser, tab, R"(
      document.querySelectorAll('#qk .qb')[2].click();
      await new Promise(r => setTimeout(r, 500));
      return [mode, document.querySelector('.chip.on').getAttribute('data-m')];)"),
            json::array({"factcheck", "factcheck"}));
  EXPECT_EQ(take_requests(browser, tab),
            json::array({request("ai_fact_check",
                                 {{"text", "Fact-check: The Earth is 4.5 billion years old"},
                                  {"keys", json::object()}})}));
}

TEST_F(AiPage, TheBlockKindFollowsTheChipSelectedWhenTheAnswerArrives) {
  record_requests(browser, tab, /*hold=*/true);
  (void)page_eval(browser, tab, R"(
      const f = document.getElementById('inpt');
      f.value = 'first';
      document.getElementById('snd').click();
      await new Promise(r => setTimeout(r, 300));
      document.querySelector('.chip[data-m="factcheck"]').click();
      return true;)");
  release_requests(browser, tab);
  ASSERT_TRUE(wait_until([&] {
    return page_eval(browser, tab, "return document.querySelectorAll('.ld').length") == 0;
  }));
  EXPECT_EQ(take_requests(browser, tab)[0]["cmd"], "ai_query") << "chosen when the send started";
  EXPECT_EQ(page_eval(browser, tab, "return document.querySelector('.msg-a').id"), "fc2");
}

TEST_F(AiPage, MarkupInTheQuestionAndTheAnswerShowsAsTextAndStarsMakeBold) {
  json question = "<img src=x onerror=\"window.__pwned=1\"> & <b>bold?</b>";
  ask(browser, tab, question);
  EXPECT_EQ(page_eval(browser, tab, R"(const b = document.querySelector('.msg-u .bub');
      return [b.textContent, b.children.length, !!window.__pwned];)"),
            json::array({question, 0, false}));

  EXPECT_EQ(
      page_eval(browser, tab, R"(
      const id = renderRes({results: [
          {name: '<i>N</i>', icon: '<b>', text: '<script>x()</script> a & b **w** c\n\nnext\nline', time: 1234},
          {name: 'E', error: '<u>bad</u>'}]});
      updShow(id);
      const res = document.getElementById('res-' + id);
      return [...res.children].slice(0, 4).map(c => [c.className, c.innerHTML]);)"),
      json::array(
          {json::array({"pn", "&lt;b&gt; &lt;i&gt;N&lt;/i&gt;<span class=\"pt\">1.2s</span>"}),
           json::array({"bub-a",
                        "<p>&lt;script&gt;x()&lt;/script&gt; a &amp; b <b>w</b> "
                        "c</p><p>next<br>line</p>"}),
           json::array({"pn", "? E"}), json::array({"err", "&lt;u&gt;bad&lt;/u&gt;"})}));
}

TEST_F(AiPage, FmtEscapesThenFormats) {
  const struct {
    json in;
    std::string out;
  } cases[] = {
      {"", ""},
      {nullptr, ""},
      {"plain", "<p>plain</p>"},
      {"a<b>&c", "<p>a&lt;b&gt;&amp;c</p>"},
      {"**w** and **x y**", "<p><b>w</b> and <b>x y</b></p>"},
      {"**not\nbold**", "<p>**not<br>bold**</p>"},
      {"one\n\ntwo\nthree", "<p>one</p><p>two<br>three</p>"},
      {"a\n\n\nb", "<p>a</p><p><br>b</p>"},
      {"**<i>**", "<p><b>&lt;i&gt;</b></p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.dump());
    EXPECT_EQ(page_eval(browser, tab, "return fmt(" + c.in.dump() + ")"), c.out);
  }
}

TEST_F(AiPage, AnAnswerThatIsNotAnObjectGivesTheErrorRow) {
  // The page's own call resolves null when the bridge throws at once.
  EXPECT_EQ(page_eval(browser, tab, R"(
      window.__APP__.core.invoke = () => { throw new Error('gone'); };
      const f = document.getElementById('inpt');
      f.value = 'q';
      await doSend();
      return [document.querySelector('.msg-a .err').textContent, document.querySelectorAll('.ld').length];)"),
            json::array({"⚠ Error", 0}));
}

TEST_F(AiPage, ARejectedCommandGivesTheErrorRow) {
  EXPECT_EQ(page_eval(browser, tab, R"(
      window.__APP__.core.invoke = () => Promise.reject('invalid args');
      const f = document.getElementById('inpt');
      f.value = 'q';
      await doSend();
      return [...document.querySelectorAll('.msg-a .err')].map(e => e.textContent);)"),
            json::array({"⚠ Error"}));
}

TEST_F(AiPage, StoredRecordsGiveTheKeysThePageSends) {
  // A record the page wrote: a real ciphertext for "claude".
  ASSERT_EQ(save_in_settings(browser, tab, {{"claude", "sk-ant-real"}}), "saved");
  json stored = json::parse(
      page_eval(browser, tab, "return localStorage.getItem('kai_keys')").get<std::string>());
  const std::string sealed = stored["claude"];
  ASSERT_EQ(sealed.rfind("kai-enc:v1:", 0), 0u) << sealed;
  std::string damaged = sealed;
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';

  const struct {
    const char* what;
    json stored;  // null: no item
    json sent;
  } cases[] = {
      {"absent", nullptr, json::object()},
      {"not JSON", "{claude:", json::object()},
      {"an array", "[]", json::object()},
      {"null", "null", json::object()},
      {"a string", "\"sk-ant\"", json::object()},
      {"plain values",
       R"({"mistral":"m-1","claude":"c-1"})",
       {{"mistral", "m-1"}, {"claude", "c-1"}}},
      {"numbers",
       R"({"claude":123,"gemini":"g-1","chatgpt":null,"mistral":{"k":1}})",
       {{"gemini", "g-1"}}},
      {"an empty value", R"({"claude":"","gemini":"g-1"})", {{"gemini", "g-1"}}},
      {"an unknown id",
       R"({"Claude":"x","openai":"y","perplexity":"p-1"})",
       {{"perplexity", "p-1"}}},
      {"its own ciphertext", json{{"claude", sealed}}.dump(), {{"claude", "sk-ant-real"}}},
      {"a corrupt ciphertext",
       json{{"claude", damaged}, {"gemini", "g-1"}}.dump(),
       {{"gemini", "g-1"}}},
      {"a ciphertext of another id", json{{"gemini", sealed}}.dump(), json::object()},
      {"a malformed ciphertext", R"({"claude":"kai-enc:v1:%%%","mistral":"kai-enc:v1:"})",
       json::object()},
  };
  record_requests(browser, tab);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string set = c.stored.is_null()
                          ? "localStorage.removeItem('kai_keys')"
                          : "localStorage.setItem('kai_keys', " + c.stored.dump() + ")";
    ASSERT_TRUE(browser.eval(tab, set + "; return true"));
    json block = ask(browser, tab, "q");
    json sent = take_requests(browser, tab);
    ASSERT_EQ(sent.size(), 1u) << sent;
    EXPECT_EQ(sent[0]["args"]["params"]["keys"], c.sent);
  }
}

TEST_F(AiPage, SavingKeepsNoKeyTextInStorageAndAnEmptySaveStoresAnEmptyRecord) {
  ASSERT_EQ(save_in_settings(browser, tab,
                             {{"chatgpt", " sk-proj-abcdef123456 "}, {"mistral", "mis-777"}}),
            "saved");
  json stored = page_eval(browser, tab, "return localStorage.getItem('kai_keys')");
  ASSERT_TRUE(stored.is_string());
  const std::string text = stored;
  EXPECT_EQ(text.find("sk-proj-abcdef123456"), std::string::npos) << text;
  EXPECT_EQ(text.find("mis-777"), std::string::npos) << text;
  json record = json::parse(text);
  EXPECT_EQ(record.size(), 2u);
  EXPECT_NE(record["chatgpt"], record["mistral"]);
  EXPECT_EQ(keyring_item_count(kSchema, kOrigin), 1);
  EXPECT_EQ(page_eval(browser, tab, "return getKeys()"),
            json({{"chatgpt", "sk-proj-abcdef123456"}, {"mistral", "mis-777"}}));

  // Saving the same key twice gives two different texts: a fresh IV each time.
  ASSERT_EQ(save_in_settings(browser, tab, {{"chatgpt", "sk-proj-abcdef123456"}}), "saved");
  json again = json::parse(
      page_eval(browser, tab, "return localStorage.getItem('kai_keys')").get<std::string>());
  EXPECT_NE(again["chatgpt"], record["chatgpt"]);
  EXPECT_FALSE(again.contains("mistral")) << "an emptied field removes its provider";

  ASSERT_EQ(save_in_settings(browser, tab, json::object()), "saved");
  EXPECT_EQ(page_eval(browser, tab, "return localStorage.getItem('kai_keys')"), "{}");
  json block = ask(browser, tab, "q");
  EXPECT_EQ(block["rows"][1], json::array({"err", "No API keys. Click ⚙ to add."}));
}

TEST_F(AiPage, TheSettingsViewMasksKeysUnlessFocusedAndBackSavesNothing) {
  ASSERT_EQ(save_in_settings(browser, tab, {{"claude", "sk-ant-shown"}}), "saved");
  EXPECT_EQ(
      page_eval(browser, tab, R"(
      await showStg();
      const f = document.getElementById('key-claude');
      const before = f.type;
      f.focus();
      const focused = f.type;
      f.blur();
      const cards = [...document.querySelectorAll('.pc')].map(c => c.textContent);
      const links = [...document.querySelectorAll('.stg-free a')].map(a => [a.textContent, a.target, a.href.slice(0, 8)]);
      f.value = 'changed';
      document.querySelector('.stg-back').click();
      return {before, focused, after: f.type, value: 'sk-ant-shown', cards, links,
              chat: getComputedStyle(document.getElementById('chat-view')).display,
              keys: await getKeys()};)"),
      json({{"before", "password"},
            {"focused", "text"},
            {"after", "password"},
            {"value", "sk-ant-shown"},
            {"cards", {"🟣Claude", "🟢ChatGPT", "🔵Gemini", "🟠Perplexity", "🟡Mistral"}},
            {"links", {{"Gemini", "_blank", "https://"}, {"Mistral", "_blank", "https://"}}},
            {"chat", "flex"},
            {"keys", {{"claude", "sk-ant-shown"}}}}));
}

TEST_F(AiPage, TwoTabsSavingAtTheirFirstUseShareOneKeyringItem) {
  std::string second = open_ai_tab(browser);
  ASSERT_FALSE(second.empty());
  // Both ask for the key before either has it.
  for (const auto& [label, key] : {std::pair{tab, "k-one"}, {second, "k-two"}})
    ASSERT_TRUE(browser.eval(label, "window.__saving = saveKeys({claude: '" + std::string(key) +
                                        "'}).then(() => 'ok', e => e.message); return true"));
  EXPECT_EQ(page_eval(browser, tab, "return await window.__saving"), "ok");
  EXPECT_EQ(page_eval(browser, second, "return await window.__saving"), "ok");
  EXPECT_EQ(keyring_item_count(kSchema, kOrigin), 1);
  // Whichever write came last, both tabs read it once the storage has caught up.
  json a, b;
  EXPECT_TRUE(wait_until(
      [&] {
        a = page_eval(browser, tab, "return getKeys()");
        b = page_eval(browser, second, "return getKeys()");
        return a == b;
      },
      5s))
      << a << " " << b;
  EXPECT_TRUE(a == json({{"claude", "k-one"}}) || a == json({{"claude", "k-two"}})) << a;
}

TEST_F(AiPage, ALockedKeyringRefusesToStoreANewKeyAndTheRecordStaysAsItWas) {
  ASSERT_EQ(save_in_settings(browser, tab, {{"claude", "sk-ant-before-lock"}}), "saved");
  json before = page_eval(browser, tab, "return localStorage.getItem('kai_keys')");
  ASSERT_TRUE(lock_keyring());
  // A fresh page holds no key of its own yet.
  mark_page(browser, tab);
  ASSERT_TRUE(browser.eval(tab, "location.reload(); return true"));
  ASSERT_TRUE(wait_for_page(browser, tab, app_page("ai.html")));

  EXPECT_EQ(save_in_settings(browser, tab, {{"claude", "sk-ant-after-lock"}}),
            "Your keys could not be stored securely: the desktop keyring is locked. Nothing was "
            "saved; your earlier settings are unchanged.");
  EXPECT_EQ(page_eval(browser, tab, "return localStorage.getItem('kai_keys')"), before);
  EXPECT_EQ(page_eval(browser, tab, "return getKeys()"), json::object());
}

// ---- stored keys that cannot be read ---------------------------------------

// Reloads the page: a fresh page holds no key of its own yet and asks the
// keyring again.
void reload(const Browser& b, const std::string& tab) {
  mark_page(b, tab);
  ASSERT_TRUE(b.eval(tab, "location.reload(); return true"));
  ASSERT_TRUE(wait_for_page(b, tab, app_page("ai.html")));
}

json stored_record(const Browser& b, const std::string& tab) {
  json text = page_eval(b, tab, "return localStorage.getItem('kai_keys')");
  return text.is_string() ? json::parse(text.get<std::string>()) : text;
}

// What each provider's card of the settings view shows: the field's text and
// the card's lines under its icon and name, as rendered.
const char* kCards = R"(
  const cards = () => Object.fromEntries(['claude', 'chatgpt', 'gemini', 'perplexity', 'mistral']
      .map(id => {
        const field = document.getElementById('key-' + id), card = field.closest('.pc');
        return [id, {field: field.value, lines: card.innerText.split('\n').slice(2).filter(l => l.trim())}];
      }));
)";

json cards(const Browser& b, const std::string& tab) {
  return page_eval(b, tab, std::string(kCards) + "return cards();");
}

// Presses "Save Settings" in the open settings view: "saved" when the chat
// view came back, else the message shown.
std::string press_save(const Browser& b, const std::string& tab) {
  json r = page_eval(b, tab, R"(
    document.getElementById('stg-save').click();
    const note = document.getElementById('stg-err'), view = document.getElementById('stg-view');
    for (let i = 0; i < 1000 && view.style.display !== 'none' && note.style.display === 'none'; i++)
      await new Promise(r => setTimeout(r, 20));
    return view.style.display === 'none' ? 'saved' : note.textContent;)");
  return r.is_string() ? r.get<std::string>() : r.dump();
}

json card_of(const std::string& line) {
  return {{"field", ""}, {"lines", line.empty() ? json::array() : json::array({"Remove", line})}};
}

TEST_F(AiPage, KeysThatALockedKeyringHidesAreKeptBySavingAndReadOnceItIsUnlocked) {
  ASSERT_EQ(save_in_settings(browser, tab, {{"claude", "sk-ant-kept"}, {"mistral", "mis-kept"}}),
            "saved");
  const json saved = stored_record(browser, tab);
  ASSERT_TRUE(lock_keyring());
  reload(browser, tab);

  // The settings view says which keys are stored and why they are not shown.
  ASSERT_EQ(page_eval(browser, tab, "await showStg(); return true"), true);
  const std::string locked =
      "A key is stored but cannot be shown: the desktop keyring is locked. Saving keeps it.";
  EXPECT_EQ(cards(browser, tab), json({{"claude", card_of(locked)},
                                       {"chatgpt", card_of("")},
                                       {"gemini", card_of("")},
                                       {"perplexity", card_of("")},
                                       {"mistral", card_of(locked)}}));
  ASSERT_TRUE(browser.eval(
      tab, "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return 1"));
  std::filesystem::create_directories("screenshots");
  screenshot("screenshots/ai-settings-locked.png");
  EXPECT_EQ(press_save(browser, tab), "saved");
  EXPECT_EQ(stored_record(browser, tab), saved);

  // A send says why instead of finding no keys, and sends nothing.
  record_requests(browser, tab);
  EXPECT_EQ(ask(browser, tab, "q"),
            json({{"error", "⚠ Your stored API keys cannot be read: the desktop keyring is locked."}}));
  EXPECT_EQ(take_requests(browser, tab), json::array());

  ASSERT_TRUE(unlock_keyring());
  reload(browser, tab);
  EXPECT_EQ(page_eval(browser, tab, "return getKeys()"),
            json({{"claude", "sk-ant-kept"}, {"mistral", "mis-kept"}}));

  // Removed on purpose, a hidden key goes at the next save; the other stays.
  ASSERT_TRUE(lock_keyring());
  reload(browser, tab);
  EXPECT_EQ(page_eval(browser, tab, std::string(kCards) + R"(
      await showStg();
      [...document.getElementById('key-claude').closest('.pc').querySelectorAll('button')]
          .find(b => b.textContent === 'Remove').click();
      return cards().claude;)"),
            json({{"field", ""}, {"lines", {"Removed when you save."}}}));
  EXPECT_EQ(press_save(browser, tab), "saved");
  EXPECT_EQ(stored_record(browser, tab), json({{"mistral", saved["mistral"]}}));
  ASSERT_TRUE(unlock_keyring());
  reload(browser, tab);
  EXPECT_EQ(page_eval(browser, tab, "return getKeys()"), json({{"mistral", "mis-kept"}}));
}

// Continues the keyring daemon when the test ends, whatever happened.
struct PausedKeyring {
  PausedKeyring() { ok = pause_keyring(); }
  ~PausedKeyring() { resume_keyring(); }
  bool ok;
};

TEST_F(AiPage, AKeyringThatHangsWhileTheSettingsOpenLosesNoKeyWhenAThirdIsSaved) {
  ASSERT_EQ(save_in_settings(browser, tab, {{"claude", "sk-ant-one"}, {"mistral", "mis-two"}}),
            "saved");
  const json saved = stored_record(browser, tab);
  reload(browser, tab);
  {
    PausedKeyring paused;
    ASSERT_TRUE(paused.ok);
    ASSERT_EQ(page_eval(browser, tab, "showStg(); return true"), true);
    EXPECT_EQ(cards(browser, tab)["claude"], card_of("Reading the stored key…"));
    const json no_answer = card_of(
        "A key is stored but cannot be shown: the desktop keyring did not answer within 10 "
        "seconds. Saving keeps it.");
    EXPECT_TRUE(wait_until([&] { return cards(browser, tab)["claude"] == no_answer; }, 30s))
        << cards(browser, tab);
    EXPECT_EQ(cards(browser, tab)["mistral"], no_answer);
  }
  // The keyring answers again; the user adds a third key.
  ASSERT_EQ(page_eval(browser, tab,
                      "document.getElementById('key-gemini').value = ' AIza-three '; return true"),
            true);
  EXPECT_EQ(press_save(browser, tab), "saved");
  json record = stored_record(browser, tab);
  EXPECT_EQ(record["claude"], saved["claude"]);
  EXPECT_EQ(record["mistral"], saved["mistral"]);
  EXPECT_EQ(record.size(), 3u) << record;
  reload(browser, tab);
  EXPECT_EQ(page_eval(browser, tab, "return getKeys()"),
            json({{"claude", "sk-ant-one"}, {"gemini", "AIza-three"}, {"mistral", "mis-two"}}));

  // Saved while the keys are still being read, none is lost either.
  reload(browser, tab);
  PausedKeyring paused;
  ASSERT_TRUE(paused.ok);
  ASSERT_EQ(page_eval(browser, tab, "showStg(); return true"), true);
  EXPECT_EQ(cards(browser, tab)["gemini"], card_of("Reading the stored key…"));
  EXPECT_EQ(press_save(browser, tab), "saved");
  EXPECT_EQ(stored_record(browser, tab), record);
}

TEST_F(AiPage, TheFreeKeyLinksGoToTheDesktopsHandler) {
  (void)page_eval(browser, tab, "await showStg(); return true");
  record_requests(browser, tab, /*hold=*/true);
  (void)page_eval(browser, tab, R"(
      for (const a of document.querySelectorAll('.stg-free a'))
        a.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, view: window}));
      return true)");
  json sent = take_requests(browser, tab);
  ASSERT_EQ(sent.size(), 2u) << sent;
  for (const auto& r : sent) EXPECT_EQ(r["cmd"], "plugin:shell|open") << r;
  EXPECT_EQ(url_of(browser, tab), app_page("ai.html"));
}

TEST_F(AiPage, ThePageDefinesTheNamesTheSelfTestLooksFor) {
  EXPECT_EQ(page_eval(browser, tab, R"(
      const names = ['mode', '_lc', 'inv', 'setMode', 'getKeys', 'saveKeys', 'doSend', 'doQuick',
          'jsAI', 'callJS', 'hideQk', 'addMsg', 'addErr', 'showLd', 'rmEl', 'scr', 'esc', 'fmt',
          'renderRes', 'renderFC', 'updShow', 'reveal', 'showStg', 'hideStg', 'saveStg'];
      const source = await (await fetch('ai.html')).text();
      return {missing: names.filter(n => !(n in window)),
              notFunctions: names.filter(n => !['mode', '_lc'].includes(n) && typeof window[n] !== 'function'),
              strings: ['discl', 'confirm-bar', 'show-btn', 'Show AI Results'].filter(t => !source.includes(t))};)"),
            json({{"missing", json::array()},
                  {"notFunctions", json::array()},
                  {"strings", json::array()}}));
}

TEST_F(AiPage, TheDisclaimerLinksOpenTheDisclaimerInANewTab) {
  ask(browser, tab, "q");
  record_requests(browser, tab, /*hold=*/true);
  (void)page_eval(browser, tab, R"(
      document.querySelector('.discl a').click();
      document.querySelector('.res-discl a').click();
      return true;)");
  EXPECT_EQ(take_requests(browser, tab),
            json::array(
                {request("create_tab", {{"url", "kalmora://disclaimer"}, {"incognito", false}}),
                 request("create_tab", {{"url", "kalmora://disclaimer"}, {"incognito", false}})}));
}

TEST_F(AiPage, OutsideTheTopLevelAppDocumentTheKeyringIsNotReached) {
  // The same request from a frame of the page: no answer reaches it, and the
  // page itself does not ask.
  EXPECT_EQ(page_eval(browser, tab, R"(
      const f = document.createElement('iframe');
      f.src = 'ai.html';
      await new Promise(r => { f.onload = r; document.body.appendChild(f); });
      const w = f.contentWindow;
      let answered = false;
      w.document.addEventListener('kalmora-secret-response', () => { answered = true; });
      w.document.dispatchEvent(new w.CustomEvent('kalmora-secret-request', {detail: JSON.stringify({id: 1, op: 'create'})}));
      await new Promise(r => setTimeout(r, 500));
      const save = await w.saveKeys({claude: 'sk-frame'}).then(() => 'saved', e => e.message);
      return [answered, save, localStorage.getItem('kai_keys')];)"),
            json::array(
                {false,
                 "Your keys could not be stored securely: the desktop keyring cannot be "
                 "reached from this page. Nothing was saved; your earlier settings are unchanged.",
                 nullptr}));
}

TEST_F(AiPage, AnOutsidePageIsRefusedTheSecret) {
  LoopbackServer site;
  site.serve("/outside.html", "<!DOCTYPE html><html><body>outside</body></html>");
  mark_page(browser, tab);
  ASSERT_EQ(query(browser, "navigate_tab", {{"url", site.url("/outside.html")}}), nullptr);
  ASSERT_TRUE(wait_for_page(browser, tab, site.url("/outside.html")));
  EXPECT_EQ(page_eval(browser, tab, R"(
      return await new Promise(resolve => {
        document.addEventListener('kalmora-secret-response', e => resolve(JSON.parse(e.detail)));
        document.dispatchEvent(new CustomEvent('kalmora-secret-request',
            {detail: JSON.stringify({id: 7, op: 'create'})}));
      });)"),
            json({{"id", 7}, {"ok", false}, {"value", "not available to this page"}}));
  EXPECT_EQ(keyring_item_count(kSchema, kOrigin), 0);
}

// ---- restart and the files of the profile -----------------------------------

// Every file under `dir` that holds `text` in UTF-8 or UTF-16 (local storage
// keeps UTF-16).
std::vector<std::string> files_holding(const std::string& dir, const std::string& text) {
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           dir, std::filesystem::directory_options::skip_permission_denied)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos)
      found.push_back(entry.path().string());
  }
  return found;
}

const std::string kClaudeKey = "sk-ant-api03-restart-test-0123456789";
const std::string kMistralKey = "mistral-restart-key-9876543210";

// The first run of a profile, in a child process (one application per
// process): opens the AI page from the chrome's button, saves two keys and
// ends once local storage has reached the disk.
void first_run_saving_keys(const std::string& profile) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const char* failed = nullptr;
    {
      Browser browser(profile);
      if (!browser.wait_for_load("main") ||
          !wait_until([&] { return is_visible(browser, "tab-1"); }))
        failed = "start";
      else if (page_eval(browser, "main",
                         "document.querySelector('button.bb.ai').click(); return true") != true ||
               !wait_for_page(browser, "tab-2", app_page("ai.html")))
        failed = "open the AI page";
      else if (auto r =
                   save_in_settings(browser, "tab-2",
                                    {{"claude", " " + kClaudeKey + " "}, {"mistral", kMistralKey}});
               r != "saved") {
        fprintf(stderr, "save: %s\n", r.c_str());
        failed = "save";
      }
      pump_for(2s);
    }
    if (failed) fprintf(stderr, "first run failed at: %s\n", failed);
    _exit(failed ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "first run failed";
}

TEST(AiPageRestart, TheKeysComeBackAfterARestartAndNoFileOfTheProfileHoldsThem) {
  TempDir keyring_dir("kalmora-keyring");
  ASSERT_TRUE(start_private_keyring(keyring_dir.path()));
  TempProfile profile;
  first_run_saving_keys(profile.path());
  if (HasFatalFailure()) return;

  EXPECT_FALSE(files_holding(profile.path(), "kai-enc:v1:").empty())
      << "the search reaches the stored record";
  EXPECT_EQ(files_holding(profile.path(), kClaudeKey), std::vector<std::string>());
  EXPECT_EQ(files_holding(profile.path(), kMistralKey), std::vector<std::string>());
  EXPECT_EQ(files_holding(keyring_dir.path(), kClaudeKey), std::vector<std::string>());
  EXPECT_EQ(keyring_item_count(kSchema, kOrigin), 1);

  Browser browser(profile.path());
  wait_for_first_tab(browser);
  std::string tab = open_ai_tab(browser);
  EXPECT_EQ(page_eval(browser, tab, R"(
      document.querySelector('.hd-btn').click();
      const f = id => document.getElementById('key-' + id);
      for (let i = 0; i < 100 && !(f('claude') && f('claude').value); i++) await new Promise(r => setTimeout(r, 50));
      return ['claude', 'chatgpt', 'gemini', 'perplexity', 'mistral'].map(id => f(id).value);)"),
            json::array({kClaudeKey, "", "", "", kMistralKey}));
}

// ---- no keyring --------------------------------------------------------------

TEST(AiPageWithoutKeyring, ASaveFailsClearlyKeepsTheOldRecordAndStoresNothingInClear) {
  TempDir bus_dir("kalmora-bare-bus");
  ASSERT_TRUE(start_bare_bus(bus_dir.path()));
  Browser browser;
  wait_for_first_tab(browser);
  std::string tab = open_ai_tab(browser);
  const std::string old_record =
      R"({"claude":"kai-enc:v1:AAAAAAAAAAAAAAAA:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA","mistral":"m-plain"})";
  ASSERT_TRUE(browser.eval(
      tab, "localStorage.setItem('kai_keys', " + json(old_record).dump() + "); return true"));

  json state = page_eval(browser, tab, R"(
      await showStg();
      const fields = ['claude', 'mistral'].map(id => document.getElementById('key-' + id).value);
      const claude = document.getElementById('key-claude').closest('.pc').innerText
          .split('\n').slice(2).filter(l => l.trim());
      document.getElementById('key-gemini').value = 'AIza-never-stored';
      document.getElementById('stg-save').click();
      const note = document.getElementById('stg-err');
      for (let i = 0; i < 200 && note.style.display === 'none'; i++) await new Promise(r => setTimeout(r, 50));
      return {fields, claude, note: note.textContent, shown: note.style.display !== 'none',
              settings: getComputedStyle(document.getElementById('stg-view')).display,
              stored: localStorage.getItem('kai_keys')};)");
  EXPECT_EQ(state["fields"], json::array({"", "m-plain"}));
  EXPECT_EQ(state["claude"],
            json::array({"Remove",
                         "A key is stored but cannot be shown: no desktop keyring (Secret Service) "
                         "is running. Saving keeps it."}));
  EXPECT_EQ(state["shown"], true);
  EXPECT_EQ(
      state["note"],
      "Your keys could not be stored securely: no desktop keyring (Secret Service) is running. "
      "Nothing was saved; your earlier settings are unchanged.");
  EXPECT_EQ(state["settings"], "flex") << "the settings view stays open";
  EXPECT_EQ(state["stored"], old_record);

  record_requests(browser, tab);
  (void)page_eval(browser, tab, "document.querySelector('.stg-back').click(); return true");
  ask(browser, tab, "q");
  EXPECT_EQ(take_requests(browser, tab)[0]["args"]["params"]["keys"],
            json({{"mistral", "m-plain"}}));
  pump_for(1s);
  EXPECT_EQ(files_holding(browser.profile(), "AIza-never-stored"), std::vector<std::string>());
}

}  // namespace
}  // namespace kalmora::testing
