/*
 * Checks UTF-8 one character at a time: the lead byte sets the length and narrows the second
 * byte's range, which rules out overlong forms, surrogates and values past U+10FFFF. Empty text is
 * valid.
 */
#include "bridge/utf8.h"

#include <cstddef>

namespace kalmora::shell {

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf;  // range of the second byte
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xc2 && c <= 0xdf) {
      length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3;
      if (c == 0xe0) low = 0xa0;
      // ED A0 80, the form of U+D800, fails here because A0 is above 9F.
      if (c == 0xed) high = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4;
      if (c == 0xf0) low = 0x90;
      if (c == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    // A sequence cut off by the end is refused before its missing bytes are read.
    if (i + length > text.size()) return false;
    for (std::size_t j = 1; j < length; ++j) {
      const auto b = static_cast<unsigned char>(text[i + j]);
      const unsigned char lo = j == 1 ? low : 0x80;
      const unsigned char hi = j == 1 ? high : 0xbf;
      if (b < lo || b > hi) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace kalmora::shell
