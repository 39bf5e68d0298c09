/*
 * Turns the host text of a URL into its serialised form or rejects it. Brackets lead to the IPv6
 * parser and serialiser, and opaque hosts are only checked and escaped. Any other host is
 * percent-decoded, converted to an ASCII domain and then, if its last part looks like a number,
 * read as an IPv4 address. That order matters, since the number test and the IPv4 parser work on
 * the converted text.
 */
#include "url/host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "url/encoding.h"
#include "url/idna.h"

namespace kalmora::url {

namespace {

using namespace std::string_view_literals;

// The sv suffix keeps the literal's full length; without it the leading null character would end
// the string at once and nothing would be forbidden.
constexpr std::u32string_view kForbiddenHostCodePoints = U"\0\t\n\r #/:<>?@[\\]^|"sv;

using Ipv6 = std::array<std::uint16_t, 8>;

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

int hex_value(char32_t c) {
  if (is_digit(c)) return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Gives one part more than there are dots, so the result is never empty and callers may use back()
// freely. The parts are views into `text`.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// One part of an IPv4 address in decimal, octal ("0" prefix) or hex ("0x").
// Values beyond 32 bits are capped, as every caller rejects them anyway.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    radix = 8;
  }
  // The cap lies above the largest limit a caller checks, 2^32, and is low enough that multiplying
  // it by 16 cannot overflow. A bare "0x" has no digits left and counts as 0.
  constexpr std::uint64_t kCap = std::uint64_t{1} << 33;
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = hex_value(static_cast<unsigned char>(c));
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = std::min(value * radix + digit, kCap);
  }
  return value;
}

bool ends_in_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty()) {
    // A single trailing dot is ignored, but an empty domain has no number to look at.
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  // Digits alone are enough, even when they do not parse: "09" is bad octal, yet the host must
  // then fail as an IPv4 address and not pass as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills all the bytes the parts before it left over.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
  // For "127.1" the last number may fill three bytes, so it must be below 2^24. The address is 1 +
  // (127 << 24), written as 127.0.0.1.
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));

  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty()) out.push_back('.');
    out += std::to_string((address >> shift) & 0xFF);
  }
  return out;
}

// `piece` is the next slot to fill, and `compress` the slot just after the "::", unset while none
// was seen. Pieces are stored from the left as they come, and those after the gap are moved to the
// end once the input is used up.
std::optional<Ipv6> parse_ipv6(std::u32string_view input) {
  Ipv6 address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t end = input.size();

  if (input.starts_with(U':')) {
    if (!input.starts_with(U"::")) return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (p < end) {
    if (piece == 8) return std::nullopt;
    if (input[p] == ':') {
      if (compress) return std::nullopt;
      ++p;
      // The gap itself takes a slot, which stays zero, so "::" stands for at least one piece. A
      // second gap is refused above because its length could not be told.
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && p < end && hex_value(input[p]) >= 0) {
      value = value * 16 + hex_value(input[p]);
      ++p;
      ++length;
    }
    if (p < end && input[p] == '.') {
      // An IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits were read as hex, so step back and read them again as decimal.
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (p < end) {
        if (numbers_seen > 0) {
          if (input[p] != '.' || numbers_seen >= 4) return std::nullopt;
          ++p;
        }
        if (p >= end || !is_digit(input[p])) return std::nullopt;
        std::optional<unsigned> octet;
        while (p < end && is_digit(input[p])) {
          const unsigned digit = input[p] - '0';
          if (!octet) {
            octet = digit;
          } else if (*octet == 0) {
            return std::nullopt;  // no leading zeros
          } else {
            octet = *octet * 10 + digit;
          }
          if (*octet > 255) return std::nullopt;
          ++p;
        }
        // Two octets share a piece: 192 and 168 make 0xC0A8. The piece is complete after the
        // second and the fourth.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *octet);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (p < end && input[p] == ':') {
      ++p;
      // A single colon at the end is refused, while "1::" passes because its second colon is still
      // to come.
      if (p >= end) return std::nullopt;
    } else if (p < end) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }

  if (compress) {
    // Moves the pieces after the gap to the end, last one first. "1::2" is stored as 1, 0, 2 with
    // `compress` at 2, so one swap of slots 2 and 7 leaves zeros between.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::size_t best_start = 8;
  // Starting at 1 keeps a lone zero from being shortened, and the strict comparison below keeps
  // the first of equal runs. A start of 8 means no run.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      // After an earlier piece one colon is already written, so only one more is needed; at the
      // very start both are.
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    std::string piece;
    // The test for an empty piece makes zero come out as "0" instead of nothing.
    for (unsigned v = address[i]; v > 0 || piece.empty(); v /= 16) piece.insert(0, 1, kHex[v % 16]);
    out += piece;
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

std::optional<std::string> parse_opaque_host(std::u32string_view input) {
  std::string out;
  // Escapes are neither decoded nor checked here: '%' is not forbidden and passes through
  // unchanged.
  for (char32_t c : input) {
    if (kForbiddenHostCodePoints.find(c) != std::u32string_view::npos) return std::nullopt;
    append_percent_encoded(out, c, EncodeSet::C0Control);
  }
  return out;
}

}  // namespace

std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);

  // Escapes stand for UTF-8 bytes, so the text goes to bytes, is unescaped and is decoded again;
  // "%C3%A9" becomes the single character U+00E9. Forbidden characters hidden in escapes are
  // therefore visible to the domain check.
  const std::u32string domain = utf8_decode(percent_decode(utf8_encode(input)));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  // Once the last part counts as a number, a failed IPv4 parse makes the host invalid; it does not
  // fall back to the domain.
  if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace kalmora::url
