// The AI chat page without the bridge (loaded in a frame): its own requests to
// the providers' APIs, here a loopback stub of their answers.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>

#include "e2e/loopback/loopback_api.h"
#include "e2e/pages/ai_page_helpers.h"
#include "e2e/pages/page_helpers.h"
#include "e2e/support/harness.h"

namespace kalmora::testing {
namespace {

// Checks how the AI chat page talks to the providers by itself when it has no bridge. SetUp opens
// the page in a tab, loads it a second time in a frame inside that tab and points the frame's
// API_BASE at a loopback stub. A test stores keys, tells the stub how each path should answer,
// asks a question in the frame, and then compares the summary of the new block and the requests
// the stub received. Keys and stub answers must be in place before the question is asked.
const char* kFrameDoc = "document.getElementById('fb').contentDocument";

// The first segment is the provider's id, which SetUp makes part of the base address; the rest is
// what the page has to add. For claude the base ends in "/claude" and the page adds
// "/v1/messages".
const std::map<std::string, std::string> kPaths = {
    {"claude", "/claude/v1/messages"},
    {"chatgpt", "/chatgpt/v1/chat/completions"},
    {"gemini", "/gemini/v1beta/models/gemini-2.0-flash:generateContent"},
    {"perplexity", "/perplexity/chat/completions"},
    {"mistral", "/mistral/v1/chat/completions"},
};

// A provider's success body, in its API's shape, with `text` as the answer.
std::string answer_body(const std::string& id, const std::string& text) {
  // The doubled braces matter: the inner pair list becomes an object and the pair around it an
  // array with that one object, so the text ends up at content[0].text.
  if (id == "claude") return json{{"content", {{{"type", "text"}, {"text", text}}}}}.dump();
  if (id == "gemini")
    return json{{"candidates", {{{"content", {{"parts", {{{"text", text}}}}}}}}}}.dump();
  // ChatGPT, Perplexity and Mistral share this shape, so any id other than the two above ends up
  // here.
  return json{{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}}}.dump();
}

// A port on which nothing listens.
int closed_port() {
  // The address is zeroed, so bind gets port 0 and the kernel picks a free one; getsockname then
  // tells which. The socket never listens and is closed again, so a connection to that port is
  // refused.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Each test gets its own stub, browser and tab, so no recorded request or stored answer carries
// over from one test to the next.
class AiFallback : public ::testing::Test {
 protected:
  void SetUp() override {
    wait_for_first_tab(browser);
    tab = open_ai_tab(browser);
    ASSERT_FALSE(tab.empty());
    json bases;
    // The first assignment turns the null json into an object keyed by provider id, ready to be
    // merged into the page's API_BASE.
    for (const auto& [id, path] : kPaths) bases[id] = stub.url("/" + id);
    // The page API and the bridge serve top frames only: a frame has neither.
    ASSERT_EQ(page_eval(browser, tab, "const bases = " + bases.dump() + R"(;
        const f = document.createElement('iframe');
        f.id = 'fb';
        f.src = 'ai.html';
        f.style.cssText = 'position:fixed;inset:0;width:100%;height:100%;border:0;background:#0a0f1c';
        await new Promise(r => { f.onload = r; document.body.appendChild(f); });
        Object.assign(f.contentWindow.API_BASE, bases);
        return typeof f.contentWindow.__APP__;)"),
              "undefined");
  }
  // `record`: the stored text, whose order of providers is the page's order.
  void store_keys(const std::string& record) {
    // The record is passed as text because a json object would sort its keys and lose the provider
    // order. Quoting that text once more makes it a JavaScript string literal. The frame has the
    // same origin as the tab, so it sees the same localStorage.
    ASSERT_TRUE(browser.eval(
        tab, "localStorage.setItem('kai_keys', " + json(record).dump() + "); return true"));
  }
  // Sets the limit on the frame's window, not the tab's, since the frame's copy of the page is the
  // one that asks.
  void set_timeout_ms(int ms) {
    ASSERT_TRUE(browser.eval(tab, "document.getElementById('fb').contentWindow.JS_TIMEOUT_MS = " +
                                      std::to_string(ms) + "; return true"));
  }
  // Passing the frame's document makes the shared helper type, click and read inside the frame. It
  // gives null when no new answer row appeared, which is why callers assert an object first.
  json ask_frame(const std::string& text, const std::string& chip = "") {
    return ask(browser, tab, text, chip, kFrameDoc);
  }
  // Declared before the browser and so destroyed after it: the page is gone before the server it
  // talks to.
  LoopbackApi stub;
  Browser browser;
  std::string tab;
};

// Counting verdict words over both answers, the first case has five in favour and two against, the
// second four and two, the third one and two. The last has no answers at all and still gets the
// middle score, with "?" as the number consulted.
TEST_F(AiFallback, FactCheckScoresFollowTheVerdictWordsOfTheAnswers) {
  store_keys(R"({"claude":"c-key","chatgpt":"o-key"})");
  const struct {
    const char* claude;  // null: HTTP 500
    const char* chatgpt;
    json badge;
    std::string line;
  } cases[] = {
      {"VERIFIED. Verified. LIKELY TRUE.",
       "true, TRUE, FALSE and incorrect",
       {"sc sh", "85"},
       "2 AIs consulted. Agreement: high."},
      {"VERIFIED VERIFIED",
       "TRUE TRUE FALSE FALSE",
       {"sc sm", "55"},
       "2 AIs consulted. Agreement: moderate."},
      {"TRUE", "FALSE INCORRECT", {"sc sl", "30"}, "2 AIs consulted. Agreement: conflicting."},
      {nullptr, nullptr, {"sc sm", "55"}, "? AIs consulted. Agreement: moderate."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    for (auto [id, text] : {std::pair{"claude", c.claude}, {"chatgpt", c.chatgpt}})
      if (text)
        stub.answer(kPaths.at(id), 200, answer_body(id, text));
      else
        stub.answer(kPaths.at(id), 500, "{}");
    json block = ask_frame("Water boils at 100 C", "factcheck");
    ASSERT_TRUE(block.is_object()) << block;
    // Compares the badge's class along with its number, since the class carries the score's level.
    EXPECT_EQ(block["score"], json({{"badge", c.badge}, {"line", c.line}}));
    EXPECT_EQ(block["button"][0], "Show Fact Check Results");
    if (!c.claude) {
      EXPECT_EQ(block["rows"][1], json::array({"err", "HTTP 500"}));
    }
  }
  // What the fact check asked of one of them.
  auto sent = stub.requests();
  // The list holds requests to both providers from all four cases. The question is the same in
  // each, so the first one sent to ChatGPT will do.
  auto chat = std::find_if(sent.begin(), sent.end(),
                           [](auto& r) { return r.path == kPaths.at("chatgpt"); });
  ASSERT_NE(chat, sent.end());
  json body = json::parse(chat->body);
  EXPECT_EQ(body["messages"],
            json::array({{{"role", "system"}, {"content", "Strict fact-checker."}},
                         {{"role", "user"},
                          {"content",
                           "Analyze for factual accuracy. Rate each claim "
                           "VERIFIED/LIKELY TRUE/UNCERTAIN/LIKELY FALSE/FALSE:"
                           "\n\n\"Water boils at 100 C\""}}}));
}

// Four providers fail or succeed in four ways at once: an HTTP error, a refused connection,
// silence until the timeout, and a proper answer. None may disturb the row of another.
TEST_F(AiFallback, EachFailingProviderGivesOnlyItsOwnErrorRow) {
  store_keys(R"({"claude":"c-key","chatgpt":"o-key","gemini":"g-key","mistral":"m-key"})");
  stub.answer(kPaths.at("claude"), 500, R"({"error":"boom"})");
  stub.never_answer(kPaths.at("gemini"));
  stub.answer(kPaths.at("mistral"), 200, answer_body("mistral", "a <b>tag</b> & **w**\nnext"));
  ASSERT_TRUE(browser.eval(tab,
                           "document.getElementById('fb').contentWindow.API_BASE.chatgpt = "
                           "'http://127.0.0.1:" +
                               std::to_string(closed_port()) + "'; return true"));
  // Short enough to keep the test quick. The message speaks of whole seconds, so 1500 ms appears
  // below as "2 s".
  set_timeout_ms(1500);

  json block = ask_frame("hello");
  ASSERT_TRUE(block.is_object()) << block;
  EXPECT_EQ(block["id"], "r2");
  json rows = block["rows"];
  // Each provider gives a name row followed by a result row, so provider i has its name at 2 * i
  // and its result at 2 * i + 1.
  ASSERT_EQ(rows.size(), 8u) << rows;
  const char* names[] = {"🟣 Claude", "🟢 ChatGPT", "🔵 Gemini", "🟡 Mistral"};
  for (int i : {0, 1, 2, 3}) {
    SCOPED_TRACE(rows[2 * i].dump());
    // The name may be followed by the time taken, such as "0.3s", which differs from run to run.
    EXPECT_TRUE(std::regex_match(rows[2 * i][1].get<std::string>(),
                                 std::regex(std::string(names[i]) + "(\\d+\\.\\ds)?")));
  }
  EXPECT_EQ(rows[1], json::array({"err", "HTTP 500"})) << rows;
  EXPECT_EQ(rows[3][0], "err");
  // The wording comes from the web engine, so the test asks only that there is some.
  EXPECT_NE(rows[3][1], "") << "the network failure's message";
  EXPECT_EQ(rows[5], json::array({"err", "No answer within 2 s"}));
  // Markup in the answer is escaped, while the page's own formatting still turns ** into bold and
  // a newline into a break.
  EXPECT_EQ(rows[7],
            json::array({"bub", "<p>a &lt;b&gt;tag&lt;/b&gt; &amp; <b>w</b><br>next</p>"}));
  EXPECT_EQ(page_eval(browser, tab,
                      std::string("return ") + kFrameDoc + ".querySelectorAll('.ld').length"),
            0);
}

// Both providers have keys and working answers in both cases, so the order of the record alone
// decides which one is asked.
TEST_F(AiFallback, SingleModeAsksOnlyTheFirstEnabledProviderOfTheRecord) {
  stub.answer(kPaths.at("claude"), 200, answer_body("claude", "from claude"));
  stub.answer(kPaths.at("mistral"), 200, answer_body("mistral", "from mistral"));
  const struct {
    std::string record;
    std::string path;
    std::map<std::string, std::string> headers;
    json body;
  } cases[] = {
      {R"({"claude":"c-key","mistral":"m-key"})",
       kPaths.at("claude"),
       {{"x-api-key", "c-key"},
        {"anthropic-version", "2023-06-01"},
        {"content-type", "application/json"}},
       {{"model", "claude-sonnet-4-20250514"},
        {"max_tokens", 1024},
        {"system", "You are KalmoraAI, The Lumerest."},
        {"messages", {{{"role", "user"}, {"content", "one provider"}}}}}},
      {R"({"mistral":"m-key","claude":"c-key"})",
       kPaths.at("mistral"),
       {{"authorization", "Bearer m-key"}, {"content-type", "application/json"}},
       {{"model", "mistral-small-latest"},
        {"messages",
         {{{"role", "system"}, {"content", "You are KalmoraAI, The Lumerest."}},
          {{"role", "user"}, {"content", "one provider"}}}},
        {"max_tokens", 1024}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    store_keys(c.record);
    // Drops the previous case's request, so that the count of one below covers this question
    // alone.
    stub.clear_requests();
    json block = ask_frame("one provider", "single");
    ASSERT_TRUE(block.is_object()) << block;
    EXPECT_EQ(block["rows"].size(), 2u) << block;
    auto sent = stub.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, c.path);
    // Checks the listed headers and leaves out others the web engine may add; the body, in
    // contrast, must match completely.
    for (const auto& [name, value] : c.headers) EXPECT_EQ(sent[0].headers[name], value) << name;
    EXPECT_EQ(json::parse(sent[0].body), c.body);
  }
}

TEST_F(AiFallback, TheGeminiKeyTravelsInTheQuery) {
  store_keys(R"({"gemini":"g key&1"})");
  stub.answer(kPaths.at("gemini"), 200, answer_body("gemini", "**hi**"));
  json block = ask_frame("hello");
  ASSERT_TRUE(block.is_object()) << block;
  EXPECT_EQ(block["rows"][1], json::array({"bub", "<p><b>hi</b></p>"}));
  auto sent = stub.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, kPaths.at("gemini"));
  // The key holds a space and an ampersand on purpose. Left unescaped, the ampersand would end the
  // parameter and cut the key to "g key".
  EXPECT_EQ(sent[0].query, "key=g+key%261");
  EXPECT_EQ(sent[0].headers.count("authorization"), 0u);
  // Here the instruction and the question travel as one text, separated by a blank line, and not
  // as two messages.
  EXPECT_EQ(json::parse(sent[0].body),
            json({{"contents",
                   {{{"parts", {{{"text", "You are KalmoraAI, The Lumerest.\n\nhello"}}}}}}}}));
}

TEST_F(AiFallback, WithoutKeysNothingIsAskedAndTheNoKeysRowShows) {
  // None of these counts as a key: an empty string, an id that is not among the providers, and a
  // number in place of text.
  store_keys(R"({"claude":"","openai":"x","mistral":7})");
  json block = ask_frame("hello");
  ASSERT_TRUE(block.is_object()) << block;
  EXPECT_EQ(block["rows"], json::array({json::array({"pn", "? "}),
                                        json::array({"err", "No API keys. Click ⚙ to add."})}));
  EXPECT_TRUE(stub.requests().empty());
}

}  // namespace
}  // namespace kalmora::testing
