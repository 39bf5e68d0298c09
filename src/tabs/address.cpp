/*
 * Turns typed text into an address, and an address into what a tab loads. normalize_address trims
 * the text and then settles on the first case that fits: the search host's front page, the text as
 * typed, a search, or an https address. resolve_page_url works separately on a finished address,
 * trying the built-in table, then the URL parser, then falling back to the new-tab page.
 */
#include "tabs/address.h"

#include <algorithm>

#include "url/parser.h"

namespace kalmora {

namespace {

// UTF-8 forms of the code points with the Unicode White_Space property.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
};

// Prefixes of the addresses passed through as typed, compared byte for byte.
constexpr std::array<std::string_view, 3> kKeptPrefixes = {"kalmora://", "http://", "https://"};

// UTF-8 never lets one character's bytes end (or begin) with another whole
// character, so the ends can be matched as plain bytes.
std::string_view trim_white_space(std::string_view text) {
  // Passes repeat until one removes nothing, because a removal can expose a character listed
  // earlier in the table. From "\n\t x" the first pass takes the line feed, the second the tab and
  // the space, and the third finds nothing.
  bool trimmed = true;
  while (trimmed) {
    trimmed = false;
    for (std::string_view space : kWhiteSpace) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        trimmed = true;
      }
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        trimmed = true;
      }
    }
  }
  return text;
}

// Encodes the query byte by byte, so a space becomes "%20" and a two-byte UTF-8 character becomes
// two escapes.
std::string search_url(std::string_view query) {
  std::string out = "https://" + std::string(SEARCH_HOST) + "/search?q=";
  for (char c : query) out += percent_encode_byte(static_cast<std::uint8_t>(c));
  return out;
}

}  // namespace

std::string normalize_address(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return "https://" + std::string(SEARCH_HOST) + "/";
  const bool kept =
      std::any_of(kKeptPrefixes.begin(), kKeptPrefixes.end(),
                  [&](std::string_view prefix) { return trimmed.starts_with(prefix); });
  if (kept) return std::string(trimmed);
  const bool searched =
      trimmed.find('.') == std::string_view::npos || trimmed.find(' ') != std::string_view::npos;
  if (searched) return search_url(trimmed);
  return "https://" + std::string(trimmed);
}

// The unsigned type keeps the shift within the table: 0xC3 gives indexes 12 and 3, hence "%C3". A
// signed char could give a negative index.
std::string percent_encode_byte(std::uint8_t byte) {
  const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                          byte == '_' || byte == '~';
  if (unreserved) return std::string(1, static_cast<char>(byte));
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
}

PageTarget resolve_page_url(std::string_view address) {
  for (const BuiltInPage& row : BUILT_IN_PAGES) {
    if (row.address == address) return {PageTarget::Kind::BuiltIn, std::string(row.page)};
  }
  if (auto href = parse_absolute_url(address)) return {PageTarget::Kind::Outside, std::move(*href)};
  return {PageTarget::Kind::BuiltIn, "newtab.html"};
}

}  // namespace kalmora
