#pragma once
// Reading the JSON text of a page's call as the relay sends it.

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace kalmora::shell {

// The relay writes a lone UTF-16 surrogate of the page's strings as an escape
// ("\ud800"), which the JSON library refuses. Such a surrogate is read here as
// its three-byte generalised UTF-8 form (ED A0 80 for U+D800) inside its
// string, so that the one string holding it can be refused and the rest of
// the call still read. Nothing for a text that is not JSON.
std::optional<nlohmann::json> parse_relay_json(std::string_view text);

// Whether every string and member name in `value` is well-formed UTF-8.
bool holds_only_valid_text(const nlohmann::json& value);

}  // namespace kalmora::shell
