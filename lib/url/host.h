#pragma once
// The host of a URL: domain, IPv4 or IPv6 address, or opaque host.

#include <optional>
#include <string>
#include <string_view>

namespace kalmora::url {

// Parses the host text between "//" (or the user info) and the port or path,
// and gives its serialised form: a lower-case ASCII domain, a dotted IPv4
// address, a bracketed IPv6 address, or for schemes other than the special
// ones (`is_opaque`) the text percent-encoded. Empty when the host is invalid.
std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque);

}  // namespace kalmora::url
