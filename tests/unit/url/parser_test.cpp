#include "url/parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "url/encoding.h"

namespace kalmora {
namespace {

// The vectors hold lone UTF-16 surrogates, which a browser turns into U+FFFD
// before parsing; nlohmann::json refuses them, so they are rewritten first.
std::string replace_lone_surrogates(const std::string& json) {
  auto code_unit_at = [&](std::size_t i) -> std::optional<unsigned> {
    if (i + 6 > json.size() || json[i] != '\\' || json[i + 1] != 'u') return std::nullopt;
    return std::stoul(json.substr(i + 2, 4), nullptr, 16);
  };
  auto is_high = [](unsigned u) { return u >= 0xD800 && u <= 0xDBFF; };
  auto is_low = [](unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; };
  std::string out;
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '\\') {
      out.push_back(json[i]);
      continue;
    }
    const auto unit = code_unit_at(i);
    if (!unit) {  // another escape: keep it whole so "\\u" is not misread
      out.append(json, i, 2);
      ++i;
      continue;
    }
    const auto next = code_unit_at(i + 6);
    if (is_high(*unit) && next && is_low(*next)) {
      out.append(json, i, 12);
      i += 11;
    } else {
      out += (is_high(*unit) || is_low(*unit)) ? "\\uFFFD" : json.substr(i, 6);
      i += 5;
    }
  }
  return out;
}

nlohmann::json load_vectors() {
  std::ifstream file(KALMORA_FIXTURES "/wpt-url/urltestdata.json", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

// The scheme of `input` as the parser reads it (after trimming C0 controls and
// spaces and dropping tabs and newlines), and what follows its colon.
std::optional<std::pair<std::string, std::string>> scheme_of(const std::string& input) {
  std::string text;
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);
  }
  std::size_t first = 0;
  while (first < text.size() && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
  if (first == text.size() || !std::isalpha(static_cast<unsigned char>(text[first]))) {
    return std::nullopt;
  }
  std::string scheme;
  std::size_t i = first;
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') break;
    scheme.push_back(static_cast<char>(std::tolower(c)));
  }
  if (i == text.size() || text[i] != ':') return std::nullopt;
  return std::pair(scheme, text.substr(i + 1));
}

bool is_special(const std::string& scheme) {
  for (const char* s : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (scheme == s) return true;
  }
  return false;
}

// True when the vector's base plays no part in its result: the input names a
// scheme, and is not a special-scheme input without "//" whose base has that
// same scheme (which the parser would resolve against the base).
bool base_plays_no_part(const nlohmann::json& entry) {
  const auto input = scheme_of(entry["input"].get<std::string>());
  if (!input) return false;
  const auto& [scheme, rest] = *input;
  if (!is_special(scheme) || rest.starts_with("//")) return true;
  if (!entry["base"].is_string()) return true;
  const auto base = scheme_of(entry["base"].get<std::string>());
  return !base || base->first != scheme;
}

TEST(UrlParserTest, AgreesWithWebPlatformVectors) {
  const nlohmann::json vectors = load_vectors();
  ASSERT_EQ(vectors.size(), 682u);
  int checked = 0;
  std::vector<std::string> failures;
  for (const auto& entry : vectors) {
    if (!entry.is_object() || !base_plays_no_part(entry)) continue;
    ++checked;
    const std::string input = entry["input"].get<std::string>();
    const auto href = parse_absolute_url(input);
    const bool expect_failure = entry.value("failure", false);
    const bool passed =
        expect_failure ? !href.has_value() : href && *href == entry["href"].get<std::string>();
    if (!passed) {
      failures.push_back(nlohmann::json(input).dump() + " gave " +
                         (href ? nlohmann::json(*href).dump() : "failure") + ", expected " +
                         (expect_failure ? "failure" : entry["href"].dump()));
    }
  }
  const int passed = checked - static_cast<int>(failures.size());
  std::cout << "URL vectors without a base: " << passed << " of " << checked << " pass\n";
  RecordProperty("vectors", checked);
  RecordProperty("passed", passed);
  EXPECT_GT(checked, 400);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

struct Case {
  std::string input;
  std::optional<std::string> href;
};

// Cases the vectors leave out: the input arrives as UTF-8 bytes, and the
// joiner and bidi rules of host names.
TEST(UrlParserTest, HandlesBytesAndHostRulesBeyondTheVectors) {
  const std::vector<Case> cases = {
      {"http://example.com/\xFF", "http://example.com/%EF%BF%BD"},
      {"http://example.com/\xE2\x82", "http://example.com/%EF%BF%BD"},
      {"http://ex\xFF"
       "ample.com/",
       std::nullopt},
      {"sc://\xC3\xA9/", "sc://%C3%A9/"},
      {"http://\xC3\x89"
       "COLE.fr/",
       "http://xn--cole-9oa.fr/"},
      {"http://e\xCC\x81"
       "cole.fr/",
       "http://xn--cole-9oa.fr/"},  // composed first
      {"http://a\xE2\x80\x8C"
       "b/",
       std::nullopt},                                                    // joiner between Latin
      {"http://\xD8\xA8\xE2\x80\x8C\xD8\xA8/", "http://xn--ngba799q/"},  // joiner in Arabic
      {"http://\xD7\x90\xD7\x91.com/", "http://xn--4dbc.com/"},
      {"http://\xD7\x90"
       "a/",
       std::nullopt},                           // Latin in a Hebrew label
      {"http://1\xD7\x90/", std::nullopt},      // Hebrew label opens with a digit
      {"http://xn--4dbc.1com/", std::nullopt},  // other label breaks the rule
      {"http://xn--abc-/", std::nullopt},       // all-ASCII Punycode
      {"http://xn--/", std::nullopt},
      {"http://xn--cole-9oa.fr/", "http://xn--cole-9oa.fr/"},
      {"http://\xC2\xAD/", std::nullopt},  // a soft hyphen alone maps to nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_absolute_url(c.input), c.href) << c.input;
  }
}

// The samples of RFC 3492, section 7.1, as hosts: the Unicode form is turned
// into its Punycode label, and the label reads back as itself. Capital basic
// letters of a sample are mapped to small ones, which leaves the rest of its
// encoding as it is.
TEST(UrlParserTest, HostsAgreeWithThePunycodeSamples) {
  struct Sample {
    const char* name;
    std::u32string unicode;
    const char* label;
  };
  const Sample samples[] = {
      {"A Arabic",
       U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639"
       U"\u0631\u0628\u064A\u061F",
       "egbpdaj6bu4bxfgehfvwxn"},
      {"B Chinese (simplified)", U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587",
       "ihqwcrb4cv8a8dqg056pqjye"},
      {"C Chinese (traditional)", U"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587",
       "ihqwctvzc91f659drss3x8bo0yb"},
      {"D Czech", U"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "proprostnemluvesky-uyb24dma41a"},
      {"L Japanese", U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3b-ww4c5e180e575a65lsy2b"},
  };
  for (const Sample& sample : samples) {
    const std::string ascii = std::string("http://xn--") + sample.label + "/";
    EXPECT_EQ(parse_absolute_url("http://" + url::utf8_encode(sample.unicode) + "/"), ascii)
        << sample.name;
    EXPECT_EQ(parse_absolute_url(ascii), ascii) << sample.name;
  }
  // A label that is no Punycode: it overflows, has a non-basic code point
  // before the delimiter, or a character that is no digit.
  for (const char* host : {"xn--99999999999a", "xn--a\xC3\xA9-b", "xn--ab!"}) {
    EXPECT_EQ(parse_absolute_url(std::string("http://") + host + "/"), std::nullopt) << host;
  }
}

}  // namespace
}  // namespace kalmora
