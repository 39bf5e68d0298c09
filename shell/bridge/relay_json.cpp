/*
 * Reads JSON that may hold lone surrogate escapes, which the JSON library refuses. The text is
 * first parsed as it stands, so ordinary calls cost one parse. Only after a failure is it
 * rewritten with marks, parsed again, and the resulting tree copied with each mark turned into its
 * final bytes. Those bytes are not well-formed UTF-8, which is how holds_only_valid_text finds
 * them afterwards.
 */
#include "bridge/relay_json.h"

#include <cstdint>
#include <string>

#include "bridge/utf8.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

// While the text is rewritten for the JSON library, a lone surrogate, and the
// noncharacter U+FDD0 itself, become U+FDD0 followed by the code unit in four
// hexadecimal digits; after parsing each such mark is turned back.
constexpr std::uint16_t kMark = 0xFDD0;
constexpr std::string_view kMarkUtf8 = "\xEF\xB7\x90";

bool is_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool is_high(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code unit of the \uXXXX escape at text[at], if there is one.
std::optional<unsigned> escape_at(std::string_view text, std::size_t at) {
  // `at` may lie past the end of the text, as when the caller looks for a second escape after the
  // last one; the length test comes first for that reason.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= c - '0';
    } else if (c >= 'a' && c <= 'f') {
      unit |= c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      unit |= c - 'A' + 10;
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

std::string hex4(unsigned unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
  return out;
}

std::string mark(unsigned unit) { return "\\uFDD0" + hex4(unit); }

// The text with every lone surrogate escape and every U+FDD0 marked, or
// nothing when it holds no lone surrogate (then marking cannot help).
std::optional<std::string> mark_lone_surrogates(std::string_view text) {
  std::string out;
  bool in_string = false, found = false;
  for (std::size_t i = 0; i < text.size();) {
    if (!in_string) {
      // Outside strings the text is copied unchanged, since escapes have a meaning only within
      // quotes.
      in_string = text[i] == '"';
      out += text[i++];
    } else if (text[i] == '"') {
      in_string = false;
      out += text[i++];
    } else if (text.substr(i).starts_with(kMarkUtf8)) {
      // A U+FDD0 written directly must be marked as well, or unmark() would take the four
      // characters after it for hexadecimal digits.
      out += mark(kMark);
      i += kMarkUtf8.size();
    } else if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
    } else if (auto unit = escape_at(text, i)) {
      auto next = escape_at(text, i + 6);
      if (is_high(*unit) && next && is_low(*next)) {
        out.append(text.substr(i, 12));
        i += 12;
      } else if (is_surrogate(*unit) || *unit == kMark) {
        found = found || is_surrogate(*unit);
        out += mark(*unit);
        i += 6;
      } else {
        out.append(text.substr(i, 6));
        i += 6;
      }
    } else {
      out.append(text.substr(i, 2));
      i += 2;
    }
  }
  if (!found) return std::nullopt;
  return out;
}

std::string unmark(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, kMarkUtf8.size(), kMarkUtf8) != 0 || i + 7 > text.size()) {
      out += text[i++];
      continue;
    }
    const unsigned unit = std::stoul(text.substr(i + 3, 4), nullptr, 16);
    if (unit == kMark) {
      out += kMarkUtf8;
    } else {
      out += static_cast<char>(0xE0 | (unit >> 12));
      out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (unit & 0x3F));
    }
    i += 7;
  }
  return out;
}

// Copies the tree, since a mark can sit at any depth and in member names as well as values.
// Numbers, booleans and null are copied as they are.
json unmark(const json& value) {
  if (value.is_string()) return unmark(value.get_ref<const std::string&>());
  if (value.is_array()) {
    json out = json::array();
    for (const auto& item : value) out.push_back(unmark(item));
    return out;
  }
  if (value.is_object()) {
    json out = json::object();
    for (const auto& [key, item] : value.items()) out[unmark(key)] = unmark(item);
    return out;
  }
  return value;
}

}  // namespace

std::optional<json> parse_relay_json(std::string_view text) {
  // With the last argument false the parser reports bad input as a discarded value instead of
  // throwing.
  json value = json::parse(text, nullptr, false);
  if (!value.is_discarded()) return value;
  auto marked = mark_lone_surrogates(text);
  // No lone surrogate was found, so the text failed for some other reason and a second parse would
  // fail too.
  if (!marked) return std::nullopt;
  value = json::parse(*marked, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return unmark(value);
}

// Walks the tree and stops at the first bad string or name. Values without text, and empty
// containers, pass.
bool holds_only_valid_text(const json& value) {
  if (value.is_string()) return is_valid_utf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    for (const auto& item : value) {
      if (!holds_only_valid_text(item)) return false;
    }
  }
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      if (!is_valid_utf8(key) || !holds_only_valid_text(item)) return false;
    }
  }
  return true;
}

}  // namespace kalmora::shell
