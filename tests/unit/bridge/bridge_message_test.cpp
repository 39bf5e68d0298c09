/*
 * Follows a page's message from the raw post to the call that may run. split_post() cuts the
 * relay's lines from the data, MessagePieces gathers a message sent in several posts,
 * read_request() turns the text into an id and, if it is well formed, an Invocation, and CallQueue
 * releases the invocations in the order they arrived. reply_text() makes the answer under the
 * request's id. The steps are tested apart, with input made by hand.
 */
#include "bridge/bridge_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "bridge/call_queue.h"
#include "bridge/message_pieces.h"
#include "case_names.h"
#include "threads/main_thread.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

const std::string kOrigin = "kalmora-app://localhost";
const std::string kDoc = "00112233445566778899aabbccddeeff";

// Builds a post in the form split_post() reads: kind, origin and document on a line each, then the
// data up to the end. The data comes last because it may hold line breaks itself.
std::string post_of(const std::string& kind, const std::string& data,
                    const std::string& doc = kDoc) {
  return kind + "\n" + kOrigin + "\n" + doc + "\n" + data;
}

TEST(BridgePost, SplitsTheRelaysThreeLinesFromTheRequest) {
  // The request is taken as it stands, line breaks in it included.
  const std::string text = post_of("part", "{\"a\":\n1}");
  auto post = split_post(text);
  ASSERT_TRUE(post);
  EXPECT_EQ(post->kind, PostKind::Part);
  EXPECT_EQ(post->origin, kOrigin);
  EXPECT_EQ(post->document, kDoc);
  EXPECT_EQ(post->data, "{\"a\":\n1}");
  for (auto [kind, value] : {std::pair{"call", PostKind::Call}, std::pair{"end", PostKind::End}}) {
    const std::string other = post_of(kind, "");
    EXPECT_EQ(split_post(other)->kind, value) << kind;
  }
}

TEST(BridgePost, RefusesTextsThatAreNoPostOfTheRelay) {
  // These have too few line breaks or a first line that isn't exactly a known kind: "CALL", "call
  // " with its space and "more" all fail. The bare JSON request shows that a text without the
  // relay's lines isn't taken for a call.
  for (const char* text : {"", "call", "call\nkalmora-app://localhost", "{\"id\":1,\"cmd\":\"x\"}",
                           "CALL\no\nd\n{}", "call \no\nd\n{}", "more\no\nd\n{}"})
    EXPECT_FALSE(split_post(text)) << text;
}

struct RequestCase {
  const char* name;
  const char* text;
  // Kept as text so that it goes back unchanged: 12345678901234567 is above 2^53, and a double
  // would round it.
  const char* id;                    // "" when it cannot be read
  std::optional<std::string> cmd;    // nothing: malformed
  std::optional<json> args;          // the JSON payload, when there is one
  std::optional<RawBytes> bytes;     // the raw byte body, when there is one
};
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class BridgeRequest : public testing::TestWithParam<RequestCase> {};

// A row without `cmd` expects no call, yet its id is still compared. Bad bytes such as "AA=" in a
// readable request leave the id "10", so an error reply can carry it; a text that isn't JSON
// leaves "".
TEST_P(BridgeRequest, ReadsTheCallOrRefusesIt) {
  const RequestCase& c = GetParam();
  Request request = read_request(c.text, {"tab-3", "tab-3", kOrigin, kDoc});
  EXPECT_EQ(request.id, c.id);
  if (!c.cmd) {
    EXPECT_FALSE(request.call);
    return;
  }
  ASSERT_TRUE(request.call);
  const Invocation& inv = *request.call;
  EXPECT_EQ(inv.command, *c.cmd);
  EXPECT_EQ(inv.caller.webview_label, "tab-3");
  EXPECT_EQ(inv.caller.origin, kOrigin);
  EXPECT_EQ(inv.caller.document, kDoc);
  // The payload is one of two types, and asserting which one keeps std::get from throwing. When a
  // request has both "args" and "bytes", the bytes win.
  if (c.bytes) {
    ASSERT_TRUE(std::holds_alternative<RawBytes>(inv.payload));
    EXPECT_EQ(std::get<RawBytes>(inv.payload), *c.bytes);
  } else {
    ASSERT_TRUE(std::holds_alternative<json>(inv.payload));
    EXPECT_EQ(std::get<json>(inv.payload), *c.args);
  }
}

// In the "bytes" row "AAH/" gives 0, 1 and 255, and "gA==" the single 128. An empty "bytes" string
// still makes a byte payload, while a request with neither member gets an empty object. json{1} is
// the array [1], not the number.
INSTANTIATE_TEST_SUITE_P(
    Requests, BridgeRequest,
    testing::Values(
        RequestCase{"args", R"({"id":7,"cmd":"add_bookmark","args":{"title":"t","url":"u"}})",
                    "7", "add_bookmark", json{{"title", "t"}, {"url", "u"}}, {}},
        RequestCase{"no args", R"({"id":8,"cmd":"get_tabs"})", "8", "get_tabs", json::object(),
                    {}},
        RequestCase{"bytes", R"({"id":9,"cmd":"plugin:image|from_bytes","bytes":"AAH/gA=="})", "9",
                    "plugin:image|from_bytes", {}, RawBytes{0, 1, 255, 128}},
        RequestCase{"empty bytes", R"({"id":9,"cmd":"get_tabs","bytes":""})", "9", "get_tabs", {},
                    RawBytes{}},
        // Read whole when it is not quite the page API's own form.
        RequestCase{"bytes after args", R"({"id":5,"cmd":"get_tabs","args":{},"bytes":"AQ=="})",
                    "5", "get_tabs", {}, RawBytes{1}},
        RequestCase{"escaped cmd", R"({"id":5,"cmd":"get\u005ftabs","args":[1]})", "5",
                    "get_tabs", json{1}, {}},
        RequestCase{"long id", R"({"id":12345678901234567,"cmd":"get_tabs","args":{}})",
                    "12345678901234567", "get_tabs", json::object(), {}},
        RequestCase{"id with a leading zero", R"({"id":05,"cmd":"get_tabs","args":{}})", "", {}, {},
                    {}},
        RequestCase{"args not one value", R"({"id":5,"cmd":"get_tabs","args":{}{}})", "", {}, {},
                    {}},
        RequestCase{"bytes not base64", R"({"id":10,"cmd":"get_tabs","bytes":"AA="})", "10", {},
                    {}, {}},
        RequestCase{"bytes as numbers", R"({"id":10,"cmd":"get_tabs","bytes":[1,2]})", "10", {},
                    {}, {}},
        // The id travels back as the page wrote it.
        RequestCase{"fractional id", R"({"id":1.5,"cmd":"get_tabs","args":{}})", "1.5",
                    "get_tabs", json::object(), {}},
        RequestCase{"id a string", R"({"id":"7","cmd":"get_tabs"})", "", {}, {}, {}},
        RequestCase{"no id", R"({"cmd":"get_tabs"})", "", {}, {}, {}},
        RequestCase{"cmd a number", R"({"id":3,"cmd":5})", "3", {}, {}, {}},
        RequestCase{"not JSON", R"({"id":3,"cmd":)", "", {}, {}, {}},
        RequestCase{"an array", R"([3,"get_tabs"])", "", {}, {}, {}},
        // A lone surrogate reaches the program's own commands, not the plugins.
        RequestCase{"lone surrogate, own command", R"({"id":4,"cmd":"add_bookmark","args":{"title":"\ud800"}})",
                    "4", "add_bookmark", json{{"title", "\xED\xA0\x80"}}, {}},
        RequestCase{"lone surrogate, plugin", R"({"id":4,"cmd":"plugin:app|version","args":{"t":"\ud800"}})",
                    "4", {}, {}, {}}),
    NamedBy<&RequestCase::name>{});

struct Base64Case {
  const char* text;
  std::optional<RawBytes> bytes;
};
void PrintTo(const Base64Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Base64 : public testing::TestWithParam<Base64Case> {};

// Strict also means that the spare bits before the padding are zero. "TQ==" gives 'M' with 0000
// left over; "TR==" would give the same byte with 0001 left over and is refused.
TEST_P(Base64, DecodesOnlyStrictPaddedText) {
  EXPECT_EQ(decode_base64(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Base64,
    testing::Values(Base64Case{"", RawBytes{}}, Base64Case{"TWFu", RawBytes{'M', 'a', 'n'}},
                    Base64Case{"TWE=", RawBytes{'M', 'a'}}, Base64Case{"TQ==", RawBytes{'M'}},
                    Base64Case{"+/+/", RawBytes{0xFB, 0xFF, 0xBF}},
                    Base64Case{"TQ", std::nullopt},        // unpadded
                    Base64Case{"TR==", std::nullopt},      // bits past the byte set
                    Base64Case{"TWF=", std::nullopt},
                    Base64Case{"T===", std::nullopt},
                    Base64Case{"====", std::nullopt},
                    Base64Case{"TW=u", std::nullopt},      // padding inside
                    Base64Case{"TW u", std::nullopt},
                    Base64Case{"TWFu\n", std::nullopt},
                    Base64Case{"TW-_", std::nullopt}),     // the URL alphabet
    NumberedBy<&Base64Case::text>{});

// Id and value go in as ready JSON text, without quoting: "12" becomes a number and "[1]" an
// array. An empty id drops the whole member, as nothing after the colon would not parse.
TEST(BridgeReply, CarriesTheIdWhenThereIsOne) {
  EXPECT_EQ(reply_text("12", true, "[1]"), R"({"id":12,"ok":true,"value":[1]})");
  EXPECT_EQ(reply_text("", false, R"("no")"), R"({"ok":false,"value":"no"})");
  EXPECT_EQ(json::parse(reply_text("3", true, "null")), (json{{"id", 3}, {"ok", true}, {"value", nullptr}}));
}

// The origin is the same in these pieces, so the document alone tells the senders apart.
Post piece(PostKind kind, std::string_view data, std::string_view doc = kDoc) {
  return {kind, kOrigin, doc, data};
}

TEST(MessagePieces, JoinsThePiecesOfOneDocumentInOrder) {
  MessagePieces pieces(100);
  EXPECT_EQ(pieces.add(piece(PostKind::Part, "{\"id\":1,")), MessagePieces::Added::More);
  EXPECT_EQ(pieces.add(piece(PostKind::Part, "\"cmd\":")), MessagePieces::Added::More);
  EXPECT_EQ(pieces.add(piece(PostKind::End, "\"x\"}")), MessagePieces::Added::Whole);
  // take() gives the pieces unjoined, the data of the end post among them.
  EXPECT_EQ(pieces.take(), (std::vector<std::string>{"{\"id\":1,", "\"cmd\":", "\"x\"}"}));
  // Taken: a later end has nothing to close.
  EXPECT_EQ(pieces.add(piece(PostKind::End, "}")), MessagePieces::Added::Stray);
}

// The limit is on the summed size and may be reached: 6 + 5 = 11 is over 10, while 10 + 0 is still
// whole. After TooLarge the earlier piece is gone as well, and the object is ready for the next
// message.
TEST(MessagePieces, DropsWhatGrowsPastTheLimit) {
  MessagePieces pieces(10);
  EXPECT_EQ(pieces.add(piece(PostKind::Part, "123456")), MessagePieces::Added::More);
  EXPECT_EQ(pieces.add(piece(PostKind::Part, "78901")), MessagePieces::Added::TooLarge);
  // Nothing of it is left to be closed.
  EXPECT_EQ(pieces.add(piece(PostKind::End, "")), MessagePieces::Added::Stray);
  EXPECT_EQ(pieces.add(piece(PostKind::Part, "1234567890")), MessagePieces::Added::More);
  EXPECT_EQ(pieces.add(piece(PostKind::End, "")), MessagePieces::Added::Whole);
  EXPECT_EQ(pieces.take(), (std::vector<std::string>{"1234567890", ""}));
}

TEST(MessagePieces, APieceOfAnotherDocumentStartsAnew) {
  MessagePieces pieces(100);
  EXPECT_EQ(pieces.add(piece(PostKind::Part, "old", "doc-a")), MessagePieces::Added::More);
  // The end of another document never closes the pieces of the first.
  EXPECT_EQ(pieces.add(piece(PostKind::End, "x", "doc-b")), MessagePieces::Added::Stray);
  // The end from "doc-b" has already dropped what "doc-a" sent, so even the right document's end
  // finds nothing now.
  EXPECT_EQ(pieces.add(piece(PostKind::End, "x", "doc-a")), MessagePieces::Added::Stray);
  EXPECT_EQ(pieces.add(piece(PostKind::Part, "old", "doc-a")), MessagePieces::Added::More);
  // Replaces the unfinished "old" of "doc-a", which is why take() gives just "new" and "!".
  EXPECT_EQ(pieces.add(piece(PostKind::Part, "new", "doc-b")), MessagePieces::Added::More);
  EXPECT_EQ(pieces.add(piece(PostKind::End, "!", "doc-b")), MessagePieces::Added::Whole);
  EXPECT_EQ(pieces.take(), (std::vector<std::string>{"new", "!"}));
}

Invocation named(const std::string& command) {
  Invocation inv;
  inv.command = command;
  return inv;
}

std::vector<std::string> commands(const std::vector<Invocation>& calls) {
  std::vector<std::string> names;
  for (const auto& inv : calls) names.push_back(inv.command);
  return names;
}

TEST(CallQueue, LetsCallsGoOnInTheOrderTheyCame) {
  main_thread::claim();  // the queue is the main thread's: this test's thread plays it
  CallQueue queue;
  EXPECT_TRUE(queue.idle());
  // reserve() fixes a call's place before its request is read; fill() puts the call there and
  // returns those that may now go, oldest first. A reserved place has to be filled, with nothing
  // if the reading failed, or the calls behind it go on waiting.
  auto large = queue.reserve();
  auto small = queue.reserve();
  auto failed = queue.reserve();
  auto last = queue.reserve();
  EXPECT_FALSE(queue.idle());
  // Read first, the later calls wait for the one before them.
  EXPECT_TRUE(queue.fill(small, named("small")).empty());
  EXPECT_TRUE(queue.fill(last, named("last")).empty());
  // "small" was waiting for this one alone. "last" stays behind, because the place of `failed`
  // before it is still open.
  EXPECT_EQ(commands(queue.fill(large, named("large"))),
            (std::vector<std::string>{"large", "small"}));
  // A call that failed holds nothing up and goes nowhere.
  EXPECT_EQ(commands(queue.fill(failed, std::nullopt)), (std::vector<std::string>{"last"}));
  EXPECT_TRUE(queue.idle());
}

}  // namespace
}  // namespace kalmora::shell
