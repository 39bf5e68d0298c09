#pragma once
// Punycode (RFC 3492), the ASCII form of a host name label without its "xn--".

#include <optional>
#include <string>
#include <string_view>

namespace kalmora::url {

// Empty on arithmetic overflow.
std::optional<std::string> punycode_encode(std::u32string_view label);

// Empty when `encoded` is not valid Punycode or names no Unicode scalar value.
std::optional<std::u32string> punycode_decode(std::string_view encoded);

}  // namespace kalmora::url
