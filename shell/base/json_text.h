#pragma once
// JSON text as this program writes it: compact, and written with replacement
// characters rather than failing where a string is not UTF-8 (a lone
// surrogate a page sent, quoted back).

#include <concepts>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kalmora::shell {

// Strings escaped as JSON requires; every other character as itself in UTF-8.
std::string json_text(const nlohmann::json& value);
// The same for a value that keeps its members in the order they were set.
template <std::same_as<nlohmann::ordered_json> Json>
std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The same with every character beyond ASCII escaped, for text laid into a
// script.
std::string ascii_json_text(const nlohmann::json& value);

// A script that gives every page script the global `name`: a frozen copy of
// `facts` that no script can replace.
std::string frozen_global_script(std::string_view name, const nlohmann::json& facts);

}  // namespace kalmora::shell
