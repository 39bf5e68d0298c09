#pragma once
// The URL parser of web browsers (the WHATWG URL Standard), for absolute URLs:
// there is never a base URL to resolve against.

#include <optional>
#include <string>
#include <string_view>

namespace kalmora {

// Parses UTF-8 `input` as an absolute URL and gives its serialisation (the
// href), or empty when it does not parse: no scheme, an invalid host or port,
// or a special scheme such as http without a host. Invalid UTF-8 reads as
// U+FFFD.
std::optional<std::string> parse_absolute_url(std::string_view input);

}  // namespace kalmora
