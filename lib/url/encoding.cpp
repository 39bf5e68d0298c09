/*
 * Converts between UTF-8 bytes and code points and applies or removes percent-escapes. Decoding is
 * a small state machine that replaces broken input instead of failing, so no function here reports
 * an error. Percent-encoding builds on the UTF-8 writer: a code point is first turned into bytes,
 * and each byte is then tested against the chosen set.
 */
#include "url/encoding.h"

#include <array>
#include <cstdint>

namespace kalmora::url {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// ASCII characters each set encodes besides C0 controls and everything above '~'.
constexpr std::array<std::string_view, 6> kSetExtras = {
    "",                       // C0Control
    " \"<>`",                 // Fragment
    " \"#<>",                 // Query
    " \"#<>'",                // SpecialQuery
    " \"#<>?`{}",             // Path
    " \"#<>?`{}/:;=@[\\]^|",  // Userinfo
};

// The set's number is the index into the table above, so the table's rows must stay in the order
// of EncodeSet.
bool in_set(std::uint8_t byte, EncodeSet set) {
  if (byte < 0x20 || byte > 0x7E) return true;
  return kSetExtras[static_cast<std::size_t>(set)].find(static_cast<char>(byte)) !=
         std::string_view::npos;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// `needed` is how many continuation bytes the current sequence takes and `seen` how many have
// come. `lower` and `upper` bound the next byte only. For E2 82 AC the value grows from 0x2 to
// 0x82 and then to 0x20AC, the euro sign.
std::u32string utf8_decode(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  char32_t code_point = 0;
  int needed = 0;
  int seen = 0;
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (needed == 0) {
      if (byte <= 0x7F) {
        out.push_back(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
        code_point = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // A smaller second byte would spell a code point below U+0800 in three bytes, an overlong
        // form; 0xF0 below has the same limit for U+10000.
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;  // no surrogates
        needed = 2;
        code_point = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
        needed = 3;
        code_point = byte & 0x07;
      } else {
        out.push_back(kReplacement);
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // The broken sequence ends before this byte, which starts afresh.
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out.push_back(kReplacement);
      // Cancels the loop's increment so the same byte is read again. `needed` is now 0, so it is
      // handled as a first byte and cannot come back here.
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    code_point = (code_point << 6) | (byte & 0x3F);
    if (++seen == needed) {
      out.push_back(code_point);
      needed = seen = 0;
    }
  }
  if (needed != 0) out.push_back(kReplacement);
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8_encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

// Bytes of non-ASCII characters are above '~' and so are escaped in every set: U+00E9 becomes
// %C3%A9. No set holds '%', so escapes already in the text are not escaped twice.
void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  append_utf8(bytes, code_point);
  for (char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (in_set(byte, set)) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    } else {
      out.push_back(ch);
    }
  }
}

std::string percent_decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Both digits must lie inside the text, so a cut-off "%4" is copied as it stands. Decoded
    // bytes are not scanned again: "%2541" gives "%41".
    const bool escape = bytes[i] == '%' && i + 2 < bytes.size();
    const int high = escape ? hex_value(bytes[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(bytes[i + 2]) : -1;
    if (low >= 0) {
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(bytes[i]);
    }
  }
  return out;
}

}  // namespace kalmora::url
