/*
 * Tests the reader for JSON from pages, which accepts lone surrogates although valid UTF-8 has no
 * form for them. Such an escape comes out as three bytes, a proper pair as one four-byte
 * character, and broken JSON is refused. holds_only_valid_text() then tells whether a value is
 * free of such bytes.
 */
#include "bridge/relay_json.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/json_text.h"
#include "case_names.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

struct RelayCase {
  const char* text;                 // the relay's JSON text
  std::optional<std::string> read;  // the one string it holds, as read; nothing: refused
};
void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.text; }

class RelayJson : public testing::TestWithParam<RelayCase> {};

TEST_P(RelayJson, ReadsLoneSurrogatesAsTheirGeneralisedUtf8) {
  auto value = parse_relay_json(GetParam().text);
  if (!GetParam().read) {
    // The message is built only when the check fails, so there is a value to print. dump() would
    // throw on the bytes of a lone surrogate.
    EXPECT_FALSE(value) << json_text(*value);
    return;
  }
  ASSERT_TRUE(value);
  EXPECT_EQ(value->at("s").get<std::string>(), *GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RelayJson,
    testing::Values(
        RelayCase{R"({"s":"plain é"})", "plain é"},
        RelayCase{R"({"s":"\ud83d\ude00"})", "\U0001F600"},  // a pair stays one character
        RelayCase{R"({"s":"a\ud800b"})",
                  "a\xED\xA0\x80"
                  "b"},
        RelayCase{R"({"s":"\udc00\ud800"})", "\xED\xB0\x80\xED\xA0\x80"},  // reversed pair
        RelayCase{R"({"s":"\uDBFF\u0041"})",
                  "\xED\xAF\xBF"
                  "A"},
        RelayCase{R"({"s":"\ud800\ud800\udc00"})", "\xED\xA0\x80\xF0\x90\x80\x80"},
        // An escaped backslash before "ud800" is no escape.
        RelayCase{R"({"s":"\\ud800\ud800"})", "\\ud800\xED\xA0\x80"},
        // The mark used while reading stands for itself wherever the page sent it.
        RelayCase{"{\"s\":\"\\ufdd0\xEF\xB7\x90"
                  "D800\\ud800\"}",
                  "\xEF\xB7\x90\xEF\xB7\x90"
                  "D800\xED\xA0\x80"},
        RelayCase{R"({"s":"\ud800")", std::nullopt}, RelayCase{R"({"s":"\u12"})", std::nullopt},
        RelayCase{R"({"s":"\ud800"} x)", std::nullopt}),
    NumberedBy<&RelayCase::text>{});

TEST(RelayJson, MarksInMemberNamesAndNestedValues) {
  auto value = parse_relay_json(R"({"cmd":"get_tabs","args":{"k\udfff":["\ud800",{"n":1}]}})");
  ASSERT_TRUE(value);
  const json& args = value->at("args");
  ASSERT_TRUE(args.contains("k\xED\xBF\xBF"));
  EXPECT_EQ(args["k\xED\xBF\xBF"][0], "\xED\xA0\x80");
  EXPECT_EQ(args["k\xED\xBF\xBF"][1], json({{"n", 1}}));
  EXPECT_FALSE(holds_only_valid_text(*value));
  // Here the member name alone is bad, so names have to be looked at as well as values.
  EXPECT_FALSE(holds_only_valid_text(json({{"k\xED\xBF\xBF", 1}})));
  EXPECT_TRUE(holds_only_valid_text(*parse_relay_json(R"({"a":["\ud83d\ude00",{"b":"é"}]})")));
}

}  // namespace
}  // namespace kalmora::shell
