/*
 * Follows typed text on its way to a page: normalize_address turns what the user typed into an
 * address or a search, and resolve_page_url turns an address into a built-in page or an outside
 * URL. Each step has a table of its own, and the last test chains the two in the order they depend
 * on. The percent encoder behind the search query is checked separately for each byte value.
 */
#include "tabs/address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalmora {
namespace {

// Expected searches are this prefix plus the encoded text, so the cases below spell out only the
// encoded part.
const std::string kSearch = "https://www.google.com/search?q=";

struct NormalizeCase {
  std::string text;
  std::string address;
};

TEST(AddressTest, NormalizesTypedText) {
  const std::vector<NormalizeCase> cases = {
      {"", "https://www.google.com/"},
      {" \t\n ", "https://www.google.com/"},
      {"\u3000\u00A0\u2028", "https://www.google.com/"},  // non-ASCII white space only
      {"  10.1.2.3  ", "https://10.1.2.3"},
      {"\u2003example.com\u0085", "https://example.com"},
      {"10.1.2.3/a b", kSearch + "10.1.2.3%2Fa%20b"},
      {"hello world", kSearch + "hello%20world"},
      {"1+1", kSearch + "1%2B1"},
      {"node.js tutorial", kSearch + "node.js%20tutorial"},
      {"a-b_c~d", kSearch + "a-b_c~d"},
      {"localhost", kSearch + "localhost"},
      {"localhost:8080", kSearch + "localhost%3A8080"},
      {"about:blank", kSearch + "about%3Ablank"},
      {"127.0.0.1", "https://127.0.0.1"},
      {"192.168.1.10:8080/admin", "https://192.168.1.10:8080/admin"},
      {"http://10.1.2.3", "http://10.1.2.3"},
      {"HTTPS://10.1.2.3", "https://HTTPS://10.1.2.3"},
      {"https://Example.COM/a b", "https://Example.COM/a b"},  // kept prefixes are not examined
      {" kalmora://engine ", "kalmora://engine"},
      {"kalmora://Anything at all", "kalmora://Anything at all"},
      {"a.b\tc", "https://a.b\tc"},  // only U+0020 inside makes a search
      {"a.b\u3000c", "https://a.b\u3000c"},
      {"caf\u00E9", kSearch + "caf%C3%A9"},
      {"\u4F60\u597D", kSearch + "%E4%BD%A0%E5%A5%BD"},
      {"\U0001F600", kSearch + "%F0%9F%98%80"},
      {"\u200Bhi", kSearch + "%E2%80%8Bhi"},  // U+200B is not White_Space
  };
  for (const NormalizeCase& c : cases) {
    EXPECT_EQ(normalize_address(c.text), c.address) << '"' << c.text << '"';
  }
}

TEST(AddressTest, PercentEncodesEveryByteButUnreservedOnes) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const bool unreserved = std::isalnum(b) || b == '-' || b == '.' || b == '_' || b == '~';
    const std::string encoded = percent_encode_byte(byte);
    // isalnum depends on the locale and may accept letters above 0x7F. The extra bound keeps those
    // bytes in the encoded branch, since UTF-8 text must have them escaped.
    if (unreserved && b < 0x80) {
      EXPECT_EQ(encoded, std::string(1, static_cast<char>(b)));
    } else {
      // The size is asserted first because substr and stoi below throw on an empty or malformed
      // string.
      ASSERT_EQ(encoded.size(), 3u) << b;
      EXPECT_EQ(encoded[0], '%');
      EXPECT_EQ(std::stoi(encoded.substr(1), nullptr, 16), b);
      // Hex digits must be upper case: 0xC3 gives %C3, not %c3. The stoi check alone would accept
      // both.
      EXPECT_EQ(encoded.find_first_of("abcdef"), std::string::npos) << encoded;
    }
  }
  EXPECT_EQ(percent_encode_byte(' '), "%20");
  EXPECT_EQ(percent_encode_byte('+'), "%2B");
  EXPECT_EQ(percent_encode_byte(0xC3) + percent_encode_byte(0xA9), "%C3%A9");
}

struct ResolveCase {
  std::string address;
  PageTarget target;
};

TEST(AddressTest, ResolvesAddressesToPages) {
  using K = PageTarget::Kind;
  const std::vector<ResolveCase> cases = {
      {"", {K::BuiltIn, "newtab.html"}},
      {"kalmora://newtab", {K::BuiltIn, "newtab.html"}},
      {"kalmora://ai", {K::BuiltIn, "ai.html"}},
      {"kalmora://engine", {K::BuiltIn, "engine.html"}},
      {"kalmora://eula", {K::BuiltIn, "eula.html"}},
      {"kalmora://games", {K::BuiltIn, "games.html"}},
      {"kalmora://test", {K::BuiltIn, "test.html"}},
      {"kalmora://about", {K::BuiltIn, "about.html"}},
      {"kalmora://terms", {K::BuiltIn, "../legal/terms-of-service.html"}},
      {"kalmora://privacy", {K::BuiltIn, "../legal/privacy-policy.html"}},
      {"kalmora://disclaimer", {K::BuiltIn, "../legal/ai-disclaimer.html"}},
      // Names match whole and exactly.
      {"kalmora://Engine", {K::Outside, "kalmora://Engine"}},
      {"kalmora://engine/", {K::Outside, "kalmora://engine/"}},
      {"kalmora://engine?x", {K::Outside, "kalmora://engine?x"}},
      {"kalmora://unknown", {K::Outside, "kalmora://unknown"}},
      {" kalmora://engine", {K::Outside, "kalmora://engine"}},  // no trimming before the table
      // Anything else that parses is an outside address, as the parser writes it.
      {"https://10.1.2.3/x", {K::Outside, "https://10.1.2.3/x"}},
      {"https://Example.COM", {K::Outside, "https://example.com/"}},
      {"about:blank", {K::Outside, "about:blank"}},
      // Anything that does not parse gives the new-tab page.
      {"legal/terms.html", {K::BuiltIn, "newtab.html"}},
      {"http://", {K::BuiltIn, "newtab.html"}},
      {"https://exa mple.com/", {K::BuiltIn, "newtab.html"}},
      {"https://example.com:99999/", {K::BuiltIn, "newtab.html"}},
  };
  for (const ResolveCase& c : cases) {
    EXPECT_EQ(resolve_page_url(c.address), c.target) << '"' << c.address << '"';
  }
}

TEST(AddressTest, TypedNamesReachTheirPagesAfterNormalising) {
  EXPECT_EQ(resolve_page_url(normalize_address("  kalmora://engine \t")),
            (PageTarget{PageTarget::Kind::BuiltIn, "engine.html"}));
  EXPECT_EQ(resolve_page_url(normalize_address("example.com")),
            (PageTarget{PageTarget::Kind::Outside, "https://example.com/"}));
  // Empty input differs between the two steps: resolve_page_url alone maps "" to the new-tab page,
  // but normalizing first has already replaced it with the search home page.
  EXPECT_EQ(resolve_page_url(normalize_address("")),
            (PageTarget{PageTarget::Kind::Outside, "https://www.google.com/"}));
}

}  // namespace
}  // namespace kalmora
