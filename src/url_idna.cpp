/*
 * Turns a Unicode host name into its ASCII form, or gives nullopt as soon as a step refuses it.
 * The whole name is mapped code point by code point and brought to NFC before it is cut at dots,
 * so a dot produced by the mapping separates labels too. Labels carrying the ACE prefix are
 * decoded in place, which lets the validity and bidi checks see every label in its Unicode form.
 * Only then are non-ASCII labels encoded again and the joined text searched for forbidden
 * characters.
 */
#include "src/url_idna.h"

#include <glib.h>

#include <algorithm>
#include <vector>

#include "shell/gobject_ptr.h"
#include "src/url_encoding.h"
#include "src/url_idna_tables.h"
#include "src/url_punycode.h"

namespace kalmora::url {

namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr int kViramaCombiningClass = 9;
constexpr std::u32string_view kAcePrefix = U"xn--";

// Code points a host may not hold even when IDNA lets them through.
constexpr std::u32string_view kForbiddenDomainCodePoints = U" #%/:<>?@[\\]^|\x7F";

// upper_bound finds the first row that starts after `c`, so the row before it covers `c`: with
// rows starting at 0, 65 and 91, the value 70 stops at 91 and yields the row of 65. The first row
// must start at 0, or a smaller `c` would step in front of the table.
template <class Row>
const Row& find_row(std::span<const Row> rows, char32_t c) {
  auto after = std::upper_bound(rows.begin(), rows.end(), c,
                                [](char32_t value, const Row& row) { return value < row.first; });
  return *(after - 1);
}

const IdnaRow& status_of(char32_t c) { return find_row(status_rows(), c); }
BidiClass bidi_class(char32_t c) { return find_row(bidi_rows(), c).value; }
JoiningType joining_type(char32_t c) { return find_row(joining_rows(), c).value; }

std::u32string to_nfc(std::u32string_view text) {
  // GLib stops at U+0000, which never combines, so each run between them is
  // normalised on its own.
  const std::size_t nul = text.find(U'\0');
  if (nul != std::u32string_view::npos) {
    return to_nfc(text.substr(0, nul)) + U'\0' + to_nfc(text.substr(nul + 1));
  }
  const std::string utf8 = utf8_encode(text);
  shell::GCharPtr normalized(
      g_utf8_normalize(utf8.data(), static_cast<gssize>(utf8.size()), G_NORMALIZE_NFC));
  // GLib answers null for bytes that are not valid UTF-8; the text then passes on unnormalised.
  return normalized ? utf8_decode(normalized.get()) : std::u32string(text);
}

// A single disallowed code point refuses the whole domain, while ignored ones just vanish.
// Deviation characters such as U+00DF stay as they are and are not replaced by their mapping.
std::optional<std::u32string> map_code_points(std::u32string_view domain) {
  std::u32string out;
  for (char32_t c : domain) {
    const IdnaRow& row = status_of(c);
    switch (row.status) {
      case IdnaStatus::Valid:
      case IdnaStatus::Deviation:
        out.push_back(c);
        break;
      case IdnaStatus::Mapped:
        out.append(row.mapping);
        break;
      case IdnaStatus::Ignored:
        break;
      case IdnaStatus::Disallowed:
        return std::nullopt;
    }
  }
  return out;
}

bool joiners_allowed(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != kZeroWidthNonJoiner && label[i] != kZeroWidthJoiner) continue;
    if (i > 0 && g_unichar_combining_class(label[i - 1]) == kViramaCombiningClass) continue;
    if (label[i] == kZeroWidthJoiner) return false;
    // A non-joiner may also stand between a left- and a right-joining
    // letter, with transparent marks on either side.
    std::size_t before = i;
    while (before > 0 && joining_type(label[before - 1]) == JoiningType::T) --before;
    std::size_t after = i + 1;
    while (after < label.size() && joining_type(label[after]) == JoiningType::T) ++after;
    // The walk over transparent marks reached an edge of the label, so there is no letter on that
    // side to join with.
    if (before == 0 || after == label.size()) return false;
    const JoiningType left = joining_type(label[before - 1]);
    const JoiningType right = joining_type(label[after]);
    if (left != JoiningType::L && left != JoiningType::D) return false;
    if (right != JoiningType::R && right != JoiningType::D) return false;
  }
  return true;
}

// Text decoded from Punycode was never mapped or normalised, so the prefix and NFC are checked
// here for it alone; other labels went through both steps in domain_to_ascii.
bool label_valid(std::u32string_view label, bool from_punycode) {
  if (from_punycode) {
    if (label.starts_with(kAcePrefix)) return false;
    if (to_nfc(label) != label) return false;
  }
  if (label.find(U'.') != std::u32string_view::npos) return false;
  if (!label.empty() && g_unichar_ismark(label.front())) return false;
  for (char32_t c : label) {
    const IdnaStatus status = status_of(c).status;
    if (status != IdnaStatus::Valid && status != IdnaStatus::Deviation) return false;
  }
  return joiners_allowed(label);
}

// One bit per class lets a label's whole set of classes be tested against a mask in one step.
constexpr unsigned bit(BidiClass c) { return 1u << static_cast<unsigned>(c); }

using enum BidiClass;
constexpr unsigned kRtlClasses = bit(R) | bit(AL) | bit(AN);
constexpr unsigned kRtlLabelAllows = bit(R) | bit(AL) | bit(AN) | bit(EN) | bit(ES) | bit(CS) |
                                     bit(ET) | bit(ON) | bit(BN) | bit(NSM);
constexpr unsigned kRtlLabelEnds = bit(R) | bit(AL) | bit(EN) | bit(AN);
constexpr unsigned kLtrLabelAllows =
    bit(L) | bit(EN) | bit(ES) | bit(CS) | bit(ET) | bit(ON) | bit(BN) | bit(NSM);
constexpr unsigned kLtrLabelEnds = bit(L) | bit(EN);

// The bidi rule of RFC 5893, section 2, for one label of a bidi host name.
bool bidi_rule_holds(std::u32string_view label) {
  if (label.empty()) return true;
  const BidiClass first = bidi_class(label.front());
  const bool rtl = first == R || first == AL;
  if (!rtl && first != L) return false;
  unsigned seen = 0;
  BidiClass last = first;
  for (char32_t c : label) {
    const BidiClass cls = bidi_class(c);
    seen |= bit(cls);
    // Trailing marks do not count as the end: a label of classes R, NSM ends in R.
    if (cls != NSM) last = cls;
  }
  if (rtl) {
    const bool both_numbers = (seen & bit(EN)) && (seen & bit(AN));
    return (seen & ~kRtlLabelAllows) == 0 && (bit(last) & kRtlLabelEnds) && !both_numbers;
  }
  return (seen & ~kLtrLabelAllows) == 0 && (bit(last) & kLtrLabelEnds);
}

std::vector<std::u32string> split_labels(std::u32string_view text) {
  std::vector<std::u32string> labels;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find(U'.', start);
    // For the last label `dot` is npos, and substr cuts the oversized count to what is left. Empty
    // labels are kept: "a." gives "a" and "", so the final dot survives.
    labels.emplace_back(text.substr(start, dot - start));
    if (dot == std::u32string_view::npos) break;
    start = dot + 1;
  }
  return labels;
}

bool is_ascii(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::u32string_view domain) {
  const auto mapped = map_code_points(domain);
  if (!mapped) return std::nullopt;
  std::vector<std::u32string> labels = split_labels(to_nfc(*mapped));

  for (std::u32string& label : labels) {
    const bool from_punycode = label.starts_with(kAcePrefix);
    if (from_punycode) {
      if (!is_ascii(label)) return std::nullopt;
      auto decoded = punycode_decode(utf8_encode(label.substr(kAcePrefix.size())));
      // A prefixed label that decodes to nothing or to plain ASCII had no need of the prefix and
      // is refused.
      if (!decoded || decoded->empty() || is_ascii(*decoded)) return std::nullopt;
      label = std::move(*decoded);
    }
    if (!label_valid(label, from_punycode)) return std::nullopt;
  }

  // One right-to-left character anywhere puts every label under the bidi rule: beside a Hebrew
  // label, "1a" fails because it starts with a digit.
  const bool bidi_domain = std::any_of(labels.begin(), labels.end(), [](const auto& label) {
    return std::any_of(label.begin(), label.end(),
                       [](char32_t c) { return bit(bidi_class(c)) & kRtlClasses; });
  });
  if (bidi_domain && !std::all_of(labels.begin(), labels.end(),
                                  [](const auto& label) { return bidi_rule_holds(label); })) {
    return std::nullopt;
  }

  std::string result;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) result.push_back('.');
    if (is_ascii(labels[i])) {
      result += utf8_encode(labels[i]);
      continue;
    }
    const auto encoded = punycode_encode(labels[i]);
    if (!encoded) return std::nullopt;
    result += "xn--" + *encoded;
  }

  const bool forbidden = std::any_of(result.begin(), result.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           kForbiddenDomainCodePoints.find(static_cast<unsigned char>(c)) !=
               std::u32string_view::npos;
  });
  // A name made only of ignored characters ends up empty here and is refused.
  if (result.empty() || forbidden) return std::nullopt;
  return result;
}

}  // namespace kalmora::url
