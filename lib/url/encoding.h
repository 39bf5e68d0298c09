#pragma once
// Text conversions the URL parser works with: UTF-8 to and from code points,
// and percent-encoding and -decoding of bytes.

#include <string>
#include <string_view>

namespace kalmora::url {

// Decodes UTF-8 the way browsers decode it: each invalid or truncated sequence
// becomes one U+FFFD. A byte order mark is kept.
std::u32string utf8_decode(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);
std::string utf8_encode(std::u32string_view text);

// The percent-encode sets of the URL Standard. Every set holds the C0
// controls and everything above '~'; they differ in the ASCII they add.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Appends the UTF-8 form of `code_point`, every byte in `set` written as %XX.
void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set);

// Replaces each %XX (two hex digits) by its byte; other text stays as it is.
std::string percent_decode(std::string_view bytes);

}  // namespace kalmora::url
