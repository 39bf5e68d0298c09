/*
 * Checks how a command picks its arguments out of a call's payload and what it says when one
 * doesn't fit. describe_unexpected() words the value that was found; the take functions look up a
 * key, test its type and put the reason behind a head that names key and command. Required and
 * optional kinds differ in whether an absent or null member is an error. take_value() does the
 * same work with a reader given by the caller.
 */
#include "commands/args.h"

#include <gtest/gtest.h>

#include "base/json_text.h"
#include "bridge/relay_json.h"
#include "case_names.h"

namespace kalmora {
namespace {

using nlohmann::json;

struct WordingCase {
  json value;
  const char* wording;
};
// Not dump(), which throws on the lone surrogates that one of the values holds.
void PrintTo(const WordingCase& c, std::ostream* os) { *os << shell::json_text(c.value); }

class ArgsUnexpectedWording : public testing::TestWithParam<WordingCase> {};

TEST_P(ArgsUnexpectedWording, NamesTheValue) {
  EXPECT_EQ(describe_unexpected(GetParam().value), GetParam().wording);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ArgsUnexpectedWording,
    testing::Values(WordingCase{json(5), "integer `5`"}, WordingCase{json(-5), "integer `-5`"},
                    WordingCase{json(1.5), "floating point `1.5`"},
                    WordingCase{json(1.0), "floating point `1.0`"},
                    WordingCase{json(-0.25), "floating point `-0.25`"},
                    WordingCase{json(123456.789), "floating point `123456.789`"},
                    WordingCase{json(1e15), "floating point `1000000000000000.0`"},
                    WordingCase{json(1e16), "floating point `1e16`"},
                    WordingCase{json(1.5e300), "floating point `1.5e300`"},
                    WordingCase{json(0.00001), "floating point `0.00001`"},
                    WordingCase{json(1e-6), "floating point `1e-6`"},
                    WordingCase{json(true), "boolean `true`"},
                    WordingCase{json(false), "boolean `false`"},
                    WordingCase{json("abc"), "string \"abc\""},
                    WordingCase{json("a\"b\\c\nd\te\x01"), R"(string "a\"b\\c\nd\te\u{1}")"},
                    WordingCase{json("é"), "string \"é\""},
                    // A lone surrogate the page sent, in its generalised UTF-8 form.
                    WordingCase{json("a\xED\xA0\x80\xED\xBF\xBF"), R"(string "a\u{d800}\u{dfff}")"},
                    WordingCase{json(nullptr), "null"}, WordingCase{json::object(), "map"},
                    WordingCase{json::array(), "sequence"}),
    [](const auto& info) {
      // The value is a json and has no text member to name the case by, so its printed form
      // serves. The index goes in as well, since gtest wants each case name to be unique.
      return numbered_case_name(info.index, testing::PrintToString(info.param));
    });

// As the bridge reads the relay's text.
shell::Payload payload(const char* text) { return shell::parse_relay_json(text).value(); }

struct TakeCase {
  const char* payload;
  const char* error;
};
void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.payload; }

class ArgsTakeString : public testing::TestWithParam<TakeCase> {};

TEST_P(ArgsTakeString, RejectsWithFullText) {
  auto result = take_string(payload(GetParam().payload), "add_bookmark", "title");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ArgsTakeString,
    testing::Values(
        TakeCase{"{}",
                 "invalid args `title` for command `add_bookmark`: command add_bookmark missing "
                 "required key title"},
        // A payload that is not an object has no members.
        TakeCase{"[\"title\"]",
                 "invalid args `title` for command `add_bookmark`: command add_bookmark missing "
                 "required key title"},
        // Keys match exactly, case included.
        TakeCase{R"({"Title":"x"})",
                 "invalid args `title` for command `add_bookmark`: command add_bookmark missing "
                 "required key title"},
        TakeCase{R"({"title":5})",
                 "invalid args `title` for command `add_bookmark`: invalid type: integer `5`, "
                 "expected a string"},
        TakeCase{R"({"title":null})",
                 "invalid args `title` for command `add_bookmark`: invalid type: null, expected a "
                 "string"},
        TakeCase{R"({"title":{"a":1}})",
                 "invalid args `title` for command `add_bookmark`: invalid type: map, expected a "
                 "string"},
        TakeCase{R"({"title":"x\ud800"})",
                 "invalid args `title` for command `add_bookmark`: invalid unicode: lone "
                 "surrogate in string"}),
    NumberedBy<&TakeCase::payload>{});

// A byte payload has no members to look in, so the optional kinds refuse it too, although they
// take a missing key for "not given".
TEST(ArgsTake, BytesPayloadIsRejectedForEveryKind) {
  const shell::Payload bytes = shell::RawBytes{1, 2, 3};
  const std::string reason =
      "invalid args `tabId` for command `switch_tab`: command switch_tab expected a value for "
      "key tabId but the IPC call used a bytes payload";
  EXPECT_EQ(take_string(bytes, "switch_tab", "tabId").error(), reason);
  EXPECT_EQ(take_optional_string(bytes, "switch_tab", "tabId").error(), reason);
  EXPECT_EQ(take_optional_bool(bytes, "switch_tab", "tabId").error(), reason);
  EXPECT_EQ(take_string_map(bytes, "switch_tab", "tabId").error(), reason);
}

// The 5 under "other" has no say, as only the named member is looked at.
TEST(ArgsTake, StringIgnoresOtherMembers) {
  auto result = take_string(payload(R"({"title":"Home","other":5})"), "add_bookmark", "title");
  ASSERT_TRUE(result);
  EXPECT_EQ(result.value(), "Home");
}

// The payload 7 isn't an object and so has no "url", which counts as absent here; take_string()
// reports a missing key for such a payload.
TEST(ArgsTake, OptionalStringAbsentOrNullIsNone) {
  for (const char* text : {"{}", R"({"url":null})", "7"}) {
    auto result = take_optional_string(payload(text), "create_tab", "url");
    ASSERT_TRUE(result) << text;
    EXPECT_FALSE(result.value().has_value()) << text;
  }
  auto given = take_optional_string(payload(R"({"url":"a.b"})"), "create_tab", "url");
  ASSERT_TRUE(given);
  EXPECT_EQ(given.value(), "a.b");
}

// Optional excuses absence and null, not a wrong type.
TEST(ArgsTake, OptionalStringWrongType) {
  EXPECT_EQ(take_optional_string(payload(R"({"url":[1]})"), "create_tab", "url").error(),
            "invalid args `url` for command `create_tab`: invalid type: sequence, expected a "
            "string");
}

TEST(ArgsTake, OptionalBool) {
  auto absent = take_optional_bool(payload("{}"), "create_tab", "incognito");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent.value().has_value());
  auto given = take_optional_bool(payload(R"({"incognito":true})"), "create_tab", "incognito");
  ASSERT_TRUE(given);
  EXPECT_EQ(given.value(), true);
  // Nothing is converted: the text "yes" and the number 1 are wrong types rather than true.
  EXPECT_EQ(
      take_optional_bool(payload(R"({"incognito":"yes"})"), "create_tab", "incognito").error(),
      "invalid args `incognito` for command `create_tab`: invalid type: string \"yes\", "
      "expected a boolean");
  EXPECT_EQ(take_optional_bool(payload(R"({"incognito":1})"), "create_tab", "incognito").error(),
            "invalid args `incognito` for command `create_tab`: invalid type: integer `1`, "
            "expected a boolean");
}

// The map is required, so null is an error here and not "none". An empty value is kept, and
// whoever uses the map has to deal with it. A value of the wrong type fails the whole map, and the
// reason tells its type but not the key it stood under.
TEST(ArgsTake, StringMap) {
  auto given =
      take_string_map(payload(R"({"keys":{"claude":"k1","gemini":""}})"), "ai_fact_check", "keys");
  ASSERT_TRUE(given);
  EXPECT_EQ(given.value(), (StringMap{{"claude", "k1"}, {"gemini", ""}}));

  const std::string prefix = "invalid args `keys` for command `ai_fact_check`: ";
  EXPECT_EQ(take_string_map(payload(R"({"text":"t"})"), "ai_fact_check", "keys").error(),
            prefix + "command ai_fact_check missing required key keys");
  EXPECT_EQ(take_string_map(payload(R"({"keys":null})"), "ai_fact_check", "keys").error(),
            prefix + "invalid type: null, expected a map");
  EXPECT_EQ(take_string_map(payload(R"({"keys":"k"})"), "ai_fact_check", "keys").error(),
            prefix + "invalid type: string \"k\", expected a map");
  EXPECT_EQ(take_string_map(payload(R"({"keys":{"claude":1.5}})"), "ai_fact_check", "keys").error(),
            prefix + "invalid type: floating point `1.5`, expected a string");
}

// The reader returns the bare reason and take_value() puts the head before it, so a reader needs
// to know neither key nor command.
TEST(ArgsTake, ValueThroughReaderWrapsItsReason) {
  auto reader = [](const json& v) -> shell::Result<int> {
    if (!v.is_number_integer()) return shell::Error{"not a count"};
    return v.get<int>();
  };
  auto ok = take_value(payload(R"({"n":3})"), "cmd", "n", reader);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok.value(), 3);
  EXPECT_EQ(take_value(payload(R"({"n":"x"})"), "cmd", "n", reader).error(),
            "invalid args `n` for command `cmd`: not a count");
  // Without the member there is no value to read, so the missing key is reported and not the
  // reader's "not a count".
  EXPECT_EQ(take_value(payload("{}"), "cmd", "n", reader).error(),
            "invalid args `n` for command `cmd`: command cmd missing required key n");
}

}  // namespace
}  // namespace kalmora
