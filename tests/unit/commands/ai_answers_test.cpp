/*
 * Checks both ends of an AI question: reading its parameters from JSON and composing the reply.
 * read_ai_params() takes an object or a four-element array and gives the parameters or a reason.
 * compose_ai_reply() makes a row for each known provider with a non-empty key, or one error row if
 * there is none; fact_check_params() prepares parameters for the same composer.
 */
#include "commands/ai_answers.h"

#include <gtest/gtest.h>

#include "case_names.h"

namespace kalmora {
namespace {

using nlohmann::json;

// Absent keys and an empty map are different inputs, hence the optional. A mode left out is absent
// too, not empty.
AiParams with_keys(std::optional<StringMap> keys, std::optional<std::string> mode = {}) {
  AiParams params;
  params.prompt = "question";
  params.mode = std::move(mode);
  params.keys = std::move(keys);
  return params;
}

// An error row has no "name"; the default makes it visible in a failed comparison.
std::vector<std::string> row_names(const json& reply) {
  std::vector<std::string> names;
  for (const auto& row : reply["results"]) names.push_back(row.value("name", "<error row>"));
  return names;
}

// The keys are written with gemini first, yet the claude row leads. Comparing the dumped text also
// fixes the member names and the placeholder text of a row.
TEST(AiAnswers, RowsFollowTheProviderTableNotTheMap) {
  const auto reply = compose_ai_reply(with_keys(StringMap{{"gemini", "g"}, {"claude", "c"}}));
  EXPECT_EQ(
      reply.dump(),
      R"({"mode":"parallel","results":[)"
      R"({"name":"Claude","provider":"claude","text":"[Claude — JS fallback in ai.html]","time":0},)"
      R"({"name":"Gemini","provider":"gemini","text":"[Gemini — JS fallback in ai.html]","time":0}]})");
}

TEST(AiAnswers, AllFiveProviders) {
  StringMap keys;
  // The ids come from the table itself, so a provider added there gives one more row and the names
  // below have to grow with it.
  for (const auto& p : AI_PROVIDERS) keys[std::string(p.id)] = "key";
  const auto reply = compose_ai_reply(with_keys(keys));
  EXPECT_EQ(row_names(reply),
            (std::vector<std::string>{"Claude", "ChatGPT", "Gemini", "Perplexity", "Mistral"}));
  // Compared as text, because json holds 0 and 0.0 to be equal.
  for (const auto& row : reply["results"]) EXPECT_EQ(row["time"].dump(), "0");
}

struct NoRowCase {
  const char* label;
  std::optional<StringMap> keys;
};
void PrintTo(const NoRowCase& c, std::ostream* os) { *os << c.label; }

class AiAnswersErrorRow : public testing::TestWithParam<NoRowCase> {};

// A key counts under the exact id and when it isn't empty. "Claude" with a capital and an unknown
// id are passed over without a message of their own, and the reply is the same as for no keys at
// all.
TEST_P(AiAnswersErrorRow, WhenNoProviderHasAKey) {
  const auto reply = compose_ai_reply(with_keys(GetParam().keys));
  EXPECT_EQ(reply.dump(),
            R"({"mode":"parallel","results":[{"error":"No API keys. Click ⚙ to add."}]})");
}

INSTANTIATE_TEST_SUITE_P(Keys, AiAnswersErrorRow,
                         testing::Values(NoRowCase{"absent", std::nullopt},
                                         NoRowCase{"empty_map", StringMap{}},
                                         NoRowCase{"empty_value", StringMap{{"claude", ""}}},
                                         NoRowCase{"other_case", StringMap{{"Claude", "k"}}},
                                         NoRowCase{"unknown_id", StringMap{{"openai", "k"}}}),
                         NamedBy<&NoRowCase::label>{});

// Spaces aren't trimmed, so two of them are a key where the empty string is not.
TEST(AiAnswers, BlankKeyCountsAsAKey) {
  EXPECT_EQ(row_names(compose_ai_reply(with_keys(StringMap{{"mistral", "  "}}))),
            std::vector<std::string>{"Mistral"});
}

TEST(AiAnswers, ModeIsTakenVerbatim) {
  const StringMap keys{{"claude", "k"}};
  EXPECT_EQ(compose_ai_reply(with_keys(keys))["mode"], "parallel");
  // An empty mode is kept; the default "parallel" stands in for an absent one only.
  EXPECT_EQ(compose_ai_reply(with_keys(keys, ""))["mode"], "");
  const auto single = compose_ai_reply(with_keys(keys, "single"));
  EXPECT_EQ(single["mode"], "single");
  // The mode is echoed in the reply and leaves the rows as they are.
  EXPECT_EQ(single["results"], compose_ai_reply(with_keys(keys))["results"]);
}

TEST(AiAnswers, FactCheckParams) {
  const auto params = fact_check_params(R"(the "moon" is cheese)", StringMap{{"claude", "k"}});
  // The text goes between the quotes as it stands; quotes inside it aren't escaped.
  EXPECT_EQ(params.prompt, R"(Fact-check: "the "moon" is cheese")");
  EXPECT_EQ(params.system, "Strict fact-checker.");
  EXPECT_EQ(params.mode, "factcheck");
  const auto reply = compose_ai_reply(params);
  EXPECT_EQ(reply["mode"], "factcheck");
  EXPECT_EQ(row_names(reply), std::vector<std::string>{"Claude"});
  EXPECT_EQ(compose_ai_reply(fact_check_params("t", {}))["results"][0].count("error"), 1u);
}

// The array's elements are prompt, system, mode and keys, in that order. An unknown member such as
// "extra" is ignored in an object, whereas a fifth array element is an error.
TEST(AiAnswers, ReadsObjectAndArrayForms) {
  for (const char* text : {
           R"({"prompt":"q","system":"s","mode":"single","keys":{"claude":"k"},"extra":[1]})",
           R"(["q","s","single",{"claude":"k"}])",
       }) {
    auto params = read_ai_params(json::parse(text));
    ASSERT_TRUE(params) << text << ": " << params.error();
    EXPECT_EQ(params.value().prompt, "q");
    EXPECT_EQ(params.value().system, "s");
    EXPECT_EQ(params.value().mode, "single");
    EXPECT_EQ(params.value().keys, (StringMap{{"claude", "k"}}));
  }
}

// The array has to spell out its nulls because it needs its four places filled; an object can
// leave the members out.
TEST(AiAnswers, NullsAndAbsenceMeanAbsent) {
  for (const char* text :
       {R"({"prompt":"q"})", R"({"prompt":"q","system":null,"mode":null,"keys":null})",
        R"(["q",null,null,null])"}) {
    auto params = read_ai_params(json::parse(text));
    ASSERT_TRUE(params) << text;
    EXPECT_FALSE(params.value().system) << text;
    EXPECT_FALSE(params.value().mode) << text;
    EXPECT_FALSE(params.value().keys) << text;
  }
}

struct ReadErrorCase {
  const char* text;
  const char* reason;
};
void PrintTo(const ReadErrorCase& c, std::ostream* os) { *os << c.text; }

class AiAnswersReadError : public testing::TestWithParam<ReadErrorCase> {};

TEST_P(AiAnswersReadError, GivesTheReadersReason) {
  auto params = read_ai_params(json::parse(GetParam().text));
  ASSERT_FALSE(params);
  EXPECT_EQ(params.error(), GetParam().reason);
}

// Too short an array (0 or 3 elements) is told that 4 are expected; 5 elements get a different
// wording. The reason doesn't say which member was wrong: 5 as the prompt and 5 as the mode give
// the same text.
INSTANTIATE_TEST_SUITE_P(
    Forms, AiAnswersReadError,
    testing::Values(
        ReadErrorCase{R"("x")", R"(invalid type: string "x", expected struct AiParams)"},
        ReadErrorCase{"null", "invalid type: null, expected struct AiParams"},
        ReadErrorCase{"5", "invalid type: integer `5`, expected struct AiParams"},
        ReadErrorCase{"[]", "invalid length 0, expected struct AiParams with 4 elements"},
        ReadErrorCase{R"(["q",null,null])",
                      "invalid length 3, expected struct AiParams with 4 elements"},
        ReadErrorCase{R"(["q",null,null,null,1])",
                      "invalid length 5, expected fewer elements in array"},
        ReadErrorCase{R"([5,null,null,null])", "invalid type: integer `5`, expected a string"},
        ReadErrorCase{"{}", "missing field `prompt`"},
        ReadErrorCase{R"({"system":"s"})", "missing field `prompt`"},
        ReadErrorCase{R"({"prompt":5})", "invalid type: integer `5`, expected a string"},
        ReadErrorCase{R"({"prompt":"q","system":true})",
                      "invalid type: boolean `true`, expected a string"},
        ReadErrorCase{R"({"prompt":"q","mode":[]})", "invalid type: sequence, expected a string"},
        ReadErrorCase{R"({"prompt":"q","keys":"k"})",
                      R"(invalid type: string "k", expected a map)"},
        ReadErrorCase{R"({"prompt":"q","keys":{"claude":1}})",
                      "invalid type: integer `1`, expected a string"},
        // A wrong type is reported before a missing prompt.
        ReadErrorCase{R"({"mode":5})", "invalid type: integer `5`, expected a string"}),
    NumberedBy<&ReadErrorCase::text>{});

}  // namespace
}  // namespace kalmora
