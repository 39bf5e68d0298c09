/*
 * Turns an AI request into a reply made only of local data. read_ai_params accepts the request as
 * an object or as an array, and both forms go through read_field, so a field is checked the same
 * way in either. fact_check_params builds the same structure from a text and keys.
 * compose_ai_reply then looks just at the keys and the mode; the prompt and the system text do not
 * reach the reply.
 */
#include "commands/ai_answers.h"

#include <algorithm>
#include <utility>

namespace kalmora {
namespace {

using nlohmann::json;

constexpr std::string_view EXPECTED_RECORD = "struct AiParams";
constexpr std::string_view EXPECTED_ELEMENTS = "struct AiParams with 4 elements";
constexpr std::size_t FIELD_COUNT = 4;
// The fields in declaration order, which is also the order of the array form.
constexpr std::array<std::string_view, FIELD_COUNT> FIELD_NAMES{"prompt", "system", "mode", "keys"};

json result_row(const AiProvider& provider) {
  return json{{"name", provider.name},
              {"provider", provider.id},
              {"text", "[" + std::string(provider.name) + " — JS fallback in ai.html]"},
              {"time", 0}};
}

// A JSON null becomes an empty optional, while an empty string stays a present value.
shell::Result<std::optional<std::string>> read_optional_string(const json& value) {
  if (value.is_null()) return std::optional<std::string>{};
  auto text = read_string(value);
  if (!text) return shell::Error{text.error()};
  return std::optional<std::string>{std::move(text).value()};
}

shell::Result<std::optional<StringMap>> read_optional_map(const json& value) {
  if (value.is_null()) return std::optional<StringMap>{};
  auto map = read_string_map(value);
  if (!map) return shell::Error{map.error()};
  return std::optional<StringMap>{std::move(map).value()};
}

// Reads the field at position index (declaration order) into params.
shell::Status read_field(std::size_t index, const json& value, AiParams& params) {
  switch (index) {
    case 0: {
      auto prompt = read_string(value);
      if (!prompt) return shell::Error{prompt.error()};
      params.prompt = std::move(prompt).value();
      break;
    }
    // Both fields are optional strings, so they share a reader and the index picks the target.
    case 1:
    case 2: {
      auto text = read_optional_string(value);
      if (!text) return shell::Error{text.error()};
      (index == 1 ? params.system : params.mode) = std::move(text).value();
      break;
    }
    case 3: {
      auto keys = read_optional_map(value);
      if (!keys) return shell::Error{keys.error()};
      params.keys = std::move(keys).value();
      break;
    }
  }
  return shell::ok_status();
}

shell::Result<AiParams> read_from_object(const json& object) {
  AiParams params;
  // Tracked apart from params because an empty prompt is accepted and looks the same there as an
  // absent one.
  bool have_prompt = false;
  // Members are taken in the object's own order, so the first bad one is named.
  for (const auto& [key, value] : object.items()) {
    auto field = std::find(FIELD_NAMES.begin(), FIELD_NAMES.end(), key);
    if (field == FIELD_NAMES.end()) continue;  // other members are ignored
    const auto index = static_cast<std::size_t>(field - FIELD_NAMES.begin());
    // nlohmann::json keeps members sorted by key, so if `keys` and `prompt` are both bad, the
    // error is about `keys`.
    auto status = read_field(index, value, params);
    if (!status) return shell::Error{status.error()};
    if (index == 0) have_prompt = true;
  }
  if (!have_prompt) return shell::Error{"missing field `prompt`"};
  return params;
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

shell::Result<AiParams> read_from_array(const json& array) {
  AiParams params;
  for (std::size_t i = 0; i < FIELD_COUNT; ++i) {
    // Absent optional fields must be given as null here: ["hi", null] passes at 0 and 1, then
    // fails at 2 with "invalid length 2, expected struct AiParams with 4 elements".
    if (i >= array.size()) return shell::Error{invalid_length(i, EXPECTED_ELEMENTS)};
    auto status = read_field(i, array[i], params);
    if (!status) return shell::Error{status.error()};
  }
  // Checked after the fields, so a bad field is reported before surplus elements.
  if (array.size() > FIELD_COUNT) {
    return shell::Error{invalid_length(array.size(), "fewer elements in array")};
  }
  return params;
}

}  // namespace

json compose_ai_reply(AiParams params) {
  const StringMap keys = params.keys.value_or(StringMap{});
  json results = json::array();
  // Walking the providers and not the map fixes the row order and ignores keys of unknown ids.
  for (const auto& provider : AI_PROVIDERS) {
    auto it = keys.find(std::string(provider.id));
    if (it != keys.end() && !it->second.empty()) results.push_back(result_row(provider));
  }
  // With keys {"claude": ""} no row is added above, so the page gets this one error row.
  if (results.empty()) results.push_back(json{{"error", "No API keys. Click ⚙ to add."}});
  return json{{"mode", params.mode.value_or("parallel")}, {"results", std::move(results)}};
}

shell::Result<AiParams> read_ai_params(const json& value) {
  if (value.is_object()) return read_from_object(value);
  if (value.is_array()) return read_from_array(value);
  return shell::Error{invalid_type_reason(value, EXPECTED_RECORD)};
}

AiParams fact_check_params(std::string_view text, StringMap keys) {
  AiParams params;
  params.prompt = "Fact-check: \"" + std::string(text) + "\"";
  params.system = "Strict fact-checker.";
  params.mode = "factcheck";
  params.keys = std::move(keys);
  return params;
}

}  // namespace kalmora
