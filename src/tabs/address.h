#pragma once
// From what a user types or a page asks for to what a tab window loads.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalmora {

// The host name of the web search engine. The new-tab page's search card
// ("Google") searches the same service.
inline constexpr std::string_view SEARCH_HOST = "www.google.com";

// What a tab window is built on.
struct PageTarget {
  enum class Kind { BuiltIn, Outside };
  Kind kind;
  // BuiltIn: a page file path relative to the root of the application origin,
  // such as "newtab.html" or "../legal/terms-of-service.html".
  // Outside: the href of the parsed absolute URL.
  std::string value;

  bool operator==(const PageTarget&) const = default;
};

struct BuiltInPage {
  std::string_view address;
  std::string_view page;
};

// The kalmora:// names and their page files, matched whole and byte for byte
// in this order. The three legal files are not embedded: once ".." is dropped
// against the origin's root the page server answers them with its fallback.
inline constexpr std::array<BuiltInPage, 11> BUILT_IN_PAGES = {{
    {"", "newtab.html"},
    {"kalmora://newtab", "newtab.html"},
    {"kalmora://ai", "ai.html"},
    {"kalmora://engine", "engine.html"},
    {"kalmora://eula", "eula.html"},
    {"kalmora://games", "games.html"},
    {"kalmora://test", "test.html"},
    {"kalmora://about", "about.html"},
    {"kalmora://terms", "../legal/terms-of-service.html"},
    {"kalmora://privacy", "../legal/privacy-policy.html"},
    {"kalmora://disclaimer", "../legal/ai-disclaimer.html"},
}};

// Turns the text of the address field (UTF-8) into an address: a kalmora://
// name or http(s) address as typed, "https://" before a dotted text without
// spaces, or otherwise a web search for the text. Never empty.
std::string normalize_address(std::string_view text);

// One byte of a search query: an unreserved character (RFC 3986) as itself,
// any other byte as "%" and two upper-case hex digits.
std::string percent_encode_byte(std::uint8_t byte);

// The page for an address, taken exactly as given: a built-in page for the
// names above, an outside address for any other absolute URL, and the new-tab
// page for anything that does not parse.
PageTarget resolve_page_url(std::string_view address);

}  // namespace kalmora
