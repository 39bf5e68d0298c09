#pragma once
// Host names to their ASCII form: UTS #46 processing with the options browsers
// use for URLs (nontransitional, bidi and joiner checks, no STD3 rules, no
// hyphen or DNS length checks), on the system's ICU.

#include <optional>
#include <string>
#include <string_view>

namespace kalmora::url {

// The ASCII host name for `domain`, or empty when it is not a valid one:
// disallowed or forbidden code points, bad Punycode, or a label that breaks the
// validity rules. The result is never empty.
std::optional<std::string> domain_to_ascii(std::u32string_view domain);

}  // namespace kalmora::url
