/*
 * Checks how a request path becomes a served page: which key is found, with what bytes, content
 * type and policy header. The first half passes lookup_page_asset its own finder function, either
 * a small fixed map or a lambda that records or fakes answers, so each rule is tested apart from
 * the real pages. Parameterised tables cover path fallbacks, percent-decoding, HTML sniffing and
 * typing by extension. The EmbeddedPages tests then leave the finder out and run against the
 * compiled-in set, comparing lookup_page_asset with the exact-key page_asset and page_asset_keys.
 */
#include "pages/page_assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "case_names.h"

namespace kalmora {
namespace {

constexpr std::string_view kPolicy = "default-src 'self'";

// A small stand-in for the page set, with pages that other parts ship later.
const std::map<std::string, std::string, std::less<>>& fake_pages() {
  // The transparent std::less<> lets from_fake search with a string_view without building a
  // std::string for each key tried.
  static const std::map<std::string, std::string, std::less<>> pages = {
      {"/index.html", "<!DOCTYPE html><title>splash</title>"},
      {"/newtab.html", "<!DOCTYPE html><title>newtab</title>"},
      {"/shell.html", "<!DOCTYPE html><title>shell</title>"},
      {"/games.html", "<!DOCTYPE html><title>games</title>"},
      // Not in the shipped set: shows that "<name>.html" is tried first.
      {"/games/index.html", "<!DOCTYPE html><title>games index</title>"},
      {"/docs/index.html", "<!DOCTYPE html><title>docs</title>"},
      {"/games/snake.html", "<!DOCTYPE html><title>snake</title>"},
      {"/tovik-gpu-test.js", "// video export checks\nconsole.log(1);\n"},
      {"/bundle.js.html", "console.log('not html');\n"},
  };
  return pages;
}

// Matches the key exactly and does no fallback of its own, so any fallback seen in a test comes
// from lookup_page_asset. A miss is nullopt, which stays distinct from a page with empty content.
std::optional<std::string> from_fake(std::string_view key) {
  auto it = fake_pages().find(key);
  if (it == fake_pages().end()) return std::nullopt;
  return it->second;
}

// One request and what must come back: key is where the page was found, which may differ from
// path, and has_policy says whether the csp field must hold kPolicy or be unset.
struct LookupCase {
  const char* path;
  const char* key;
  const char* content_type;
  bool has_policy;
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.path; }

class PageAssetLookup : public testing::TestWithParam<LookupCase> {};

// The expected bytes are read from the map through the expected key; at() throws if a row names a
// key the map lacks, so a mistyped row fails instead of comparing against nothing.
TEST_P(PageAssetLookup, ServesTheRightPage) {
  const LookupCase& c = GetParam();
  ServedAsset served = lookup_page_asset(c.path, kPolicy, from_fake);
  EXPECT_EQ(served.key, c.key);
  EXPECT_EQ(served.bytes, fake_pages().at(c.key));
  EXPECT_EQ(served.content_type, c.content_type);
  if (c.has_policy) {
    EXPECT_EQ(served.csp, std::optional<std::string>(kPolicy));
  } else {
    EXPECT_EQ(served.csp, std::nullopt);
  }
}

// Worked rows: "/games%2fsnake" decodes to "/games/snake", misses, and is found with ".html"
// added. "/missing.js" ends at the splash, whose leading "<!DOCTYPE html>" outweighs the ".js"
// name, so it is text/html. "/bundle.js" carries the policy although it is typed as script,
// because the key it was found under ends in ".html". Matching is case-sensitive, and a doubled
// leading slash is not collapsed, so "/SHELL.HTML" and "//shell.html" both give the splash.
INSTANTIATE_TEST_SUITE_P(
    Paths, PageAssetLookup,
    testing::Values(
        LookupCase{"/", "/index.html", "text/html", true},
        LookupCase{"", "/index.html", "text/html", true},
        LookupCase{"/newtab.html", "/newtab.html", "text/html", true},
        LookupCase{"/newtab.html/", "/newtab.html", "text/html", true},
        LookupCase{"newtab.html", "/newtab.html", "text/html", true},
        LookupCase{"/games/snake", "/games/snake.html", "text/html", true},
        LookupCase{"/games", "/games.html", "text/html", true},
        LookupCase{"/games/", "/games.html", "text/html", true},
        LookupCase{"/docs", "/docs/index.html", "text/html", true},
        LookupCase{"/legal/terms-of-service.html", "/index.html", "text/html", true},
        LookupCase{"/legal/privacy-policy.html", "/index.html", "text/html", true},
        LookupCase{"/legal/ai-disclaimer.html", "/index.html", "text/html", true},
        LookupCase{"/SHELL.HTML", "/index.html", "text/html", true},
        LookupCase{"/missing.js", "/index.html", "text/html", true},
        LookupCase{"/tovik-gpu-test.js", "/tovik-gpu-test.js", "text/javascript", false},
        LookupCase{"/tovik-gpu-test.js/", "/tovik-gpu-test.js", "text/javascript", false},
        LookupCase{"/tovik%2Dgpu-test.js", "/tovik-gpu-test.js", "text/javascript", false},
        LookupCase{"/games%2Fsnake.html", "/games/snake.html", "text/html", true},
        LookupCase{"/games%2fsnake", "/games/snake.html", "text/html", true},
        // Typed by the name, not by the key it was found under.
        LookupCase{"/bundle.js", "/bundle.js.html", "text/javascript", true},
        LookupCase{"//shell.html", "/index.html", "text/html", true},
        LookupCase{"/%", "/index.html", "text/html", true}),
    NumberedBy<&LookupCase::path>{});

// The key check shows that an HTML page was found, one that carries the header when a policy is
// given, so the unset csp can only come from the empty policy.
TEST(PageAssetLookup, NoPolicyConfiguredMeansNoHeader) {
  ServedAsset served = lookup_page_asset("/newtab.html", "", from_fake);
  EXPECT_EQ(served.key, "/newtab.html");
  EXPECT_EQ(served.csp, std::nullopt);
}

// The finder refuses every key, which drives the lookup through its whole chain. Comparing the
// complete vector also catches an extra, repeated or reordered try. Each key is copied into a
// string because the view need not outlive the call.
TEST(PageAssetLookup, TriesTheFallbacksInOrder) {
  std::vector<std::string> asked;
  lookup_page_asset("/nothing/here", kPolicy, [&](std::string_view key) {
    asked.emplace_back(key);
    return std::optional<std::string>();
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"/nothing/here", "/nothing/here.html",
                                             "/nothing/here/index.html", "/index.html"}));
}

// With nothing found there are no bytes to sniff, so the type still comes from the ".js" name. The
// header stays unset even though a policy was passed.
TEST(PageAssetLookup, EmptyAnswerWhenEvenTheSplashIsMissing) {
  ServedAsset served = lookup_page_asset(
      "/x.js", kPolicy, [](std::string_view) { return std::optional<std::string>(); });
  EXPECT_EQ(served.bytes, "");
  EXPECT_EQ(served.key, "");
  EXPECT_EQ(served.content_type, "text/javascript");
  EXPECT_EQ(served.csp, std::nullopt);
}

struct DecodeCase {
  const char* path;
  std::string first_key;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.path; }

class PageAssetDecoding : public testing::TestWithParam<DecodeCase> {};

// Just the first key asked for matters here, as it is the decoded path before any suffix is added.
// The ASSERT must precede front(), which is undefined on an empty vector.
TEST_P(PageAssetDecoding, LooksUpTheDecodedName) {
  std::vector<std::string> asked;
  lookup_page_asset(GetParam().path, kPolicy, [&](std::string_view key) {
    asked.emplace_back(key);
    return std::optional<std::string>();
  });
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), GetParam().first_key);
}

// Malformed escapes such as "%zz" stay as written, and decoded dots are not resolved. Invalid
// UTF-8 becomes U+FFFD, the bytes EF BF BD. F0 9F 98 is a valid start of a four-byte character,
// hence one replacement; E0 must be followed by A0 to BF, so E0 80 gives two. The "b" after \xBD
// is a separate literal because the hex escape would otherwise swallow it as another digit. An
// escaped final slash survives, unlike a plain one.
INSTANTIATE_TEST_SUITE_P(
    Paths, PageAssetDecoding,
    testing::Values(DecodeCase{"/caf%C3%A9", "/caf\xC3\xA9"}, DecodeCase{"/a%20b", "/a b"},
                    DecodeCase{"/%zz%4", "/%zz%4"}, DecodeCase{"/%2e%2E/x", "/../x"},
                    DecodeCase{"/a%FFb",
                               "/a\xEF\xBF\xBD"
                               "b"},
                    // A truncated sequence is one replacement, not one per byte.
                    DecodeCase{"/%F0%9F%98!", "/\xEF\xBF\xBD!"},
                    // Bytes that can never continue their lead are replaced one by one.
                    DecodeCase{"/%E0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD"},
                    DecodeCase{"/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    DecodeCase{"/%F0%9F%98%80", "/\xF0\x9F\x98\x80"}, DecodeCase{"/%2F", "//"}),
    NumberedBy<&DecodeCase::path>{});

struct SniffCase {
  const char* content;
  const char* content_type;
};
// Prints the content quoted and escaped, so the tab, form feed and vertical tab in some rows can
// be read in a failure message.
void PrintTo(const SniffCase& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.content));
}

class PageAssetSniffing : public testing::TestWithParam<SniffCase> {};

// Content under a ".js" name: HTML by its signature, else by the name.
TEST_P(PageAssetSniffing, RecognisesHtmlByItsLeadingBytes) {
  // The finder answers for "/x.js" alone, so the first try hits and the type is decided by this
  // content, not by a fallback page.
  std::string content = GetParam().content;
  ServedAsset served = lookup_page_asset("/x.js", kPolicy, [&](std::string_view key) {
    return key == "/x.js" ? std::optional<std::string>(content) : std::nullopt;
  });
  EXPECT_EQ(served.content_type, GetParam().content_type);
}

// A tag counts when its name is complete: "<a href=x>" matches, but "<abbr>" and "<htmlx>" run on
// into other letters, and "<!DOCTYPE html" ends before any closing character. Letter case is
// ignored. Leading space, tab, CR, LF and form feed are skipped, but a vertical tab is not, and a
// tag further into the text has no effect.
INSTANTIATE_TEST_SUITE_P(
    Contents, PageAssetSniffing,
    testing::Values(SniffCase{"<!DOCTYPE html><html>", "text/html"},
                    SniffCase{" \t\r\n\f<!doctype HTML>", "text/html"},
                    SniffCase{"<html lang=en>", "text/html"}, SniffCase{"<HEAD>", "text/html"},
                    SniffCase{"<script>x</script>", "text/html"},
                    SniffCase{"<!-- note -->", "text/html"}, SniffCase{"<p>hi", "text/html"},
                    SniffCase{"<a href=x>", "text/html"}, SniffCase{"<body>", "text/html"},
                    SniffCase{"<abbr>", "text/javascript"}, SniffCase{"<htmlx>", "text/javascript"},
                    SniffCase{"<!DOCTYPE html", "text/javascript"},
                    SniffCase{"\v<html>", "text/javascript"},
                    SniffCase{"x = '<html>'", "text/javascript"}, SniffCase{"", "text/javascript"}),
    NumberedBy<&SniffCase::content>{});

struct ExtensionCase {
  const char* path;
  const char* content_type;
};
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.path; }

class PageAssetExtensions : public testing::TestWithParam<ExtensionCase> {};

// Whatever name is asked for first is found, and "plain bytes" has no HTML signature, which leaves
// the extension to decide the type.
TEST_P(PageAssetExtensions, TypesNonHtmlContentByTheName) {
  ServedAsset served = lookup_page_asset(GetParam().path, kPolicy, [](std::string_view key) {
    return key == "/index.html" ? std::nullopt : std::optional<std::string>("plain bytes");
  });
  EXPECT_EQ(served.content_type, GetParam().content_type);
}

// The text after the last dot of the last path segment decides, ignoring case: "/archive.tar.json"
// is JSON, while the dot in "/v1.2/readme" belongs to a directory and gives no extension. Unknown
// or absent extensions fall back to text/html.
INSTANTIATE_TEST_SUITE_P(
    Names, PageAssetExtensions,
    testing::Values(
        ExtensionCase{"/a.html", "text/html"}, ExtensionCase{"/a.js", "text/javascript"},
        ExtensionCase{"/a.JS", "text/javascript"}, ExtensionCase{"/a.css", "text/css"},
        ExtensionCase{"/a.json", "application/json"}, ExtensionCase{"/a.png", "image/png"},
        ExtensionCase{"/a.svg", "image/svg+xml"}, ExtensionCase{"/a.ico", "image/x-icon"},
        ExtensionCase{"/a.wasm", "application/wasm"}, ExtensionCase{"/a.txt", "text/html"},
        ExtensionCase{"/README", "text/html"}, ExtensionCase{"/v1.2/readme", "text/html"},
        ExtensionCase{"/archive.tar.json", "application/json"}),
    NumberedBy<&ExtensionCase::path>{});

// The pages compiled into this program.
TEST(EmbeddedPages, ServesTheSplashForTheRoot) {
  ServedAsset served = lookup_page_asset("/", kPolicy);
  EXPECT_EQ(served.key, "/index.html");
  EXPECT_EQ(served.content_type, "text/html");
  EXPECT_EQ(served.csp, std::optional<std::string>(kPolicy));
  EXPECT_NE(served.bytes.find("Loading browser shell..."), std::string::npos);
  EXPECT_EQ(served.bytes.find("<script"), std::string::npos);
}

// If a key were missing, value_or("") would give an empty string while the lookup returned the
// splash, so the comparison fails without reading an empty optional.
TEST(EmbeddedPages, ServesEachPageUnderItsOwnKey) {
  for (const char* key : {"/shell.html", "/newtab.html", "/eula.html", "/test.html"}) {
    ServedAsset served = lookup_page_asset(key, kPolicy);
    EXPECT_EQ(served.key, key);
    EXPECT_EQ(served.content_type, "text/html") << key;
    EXPECT_EQ(served.bytes, page_asset(key).value_or("")) << key;
  }
  EXPECT_EQ(lookup_page_asset("/eula", kPolicy).key, "/eula.html");
}

// The ASSERT keeps the loop from passing on an empty list. In this set a policy header goes with
// exactly the keys ending in ".html".
TEST(EmbeddedPages, EveryListedKeyIsServedUnderItself) {
  std::vector<std::string> keys = page_asset_keys();
  ASSERT_FALSE(keys.empty());
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    ServedAsset served = lookup_page_asset(key, kPolicy);
    EXPECT_EQ(served.key, key);
    EXPECT_FALSE(served.bytes.empty());
    EXPECT_EQ(served.csp.has_value(), key.ends_with(".html"));
  }
}

TEST(EmbeddedPages, ServesTheGpuTestScriptAsScriptWithoutThePolicy) {
  ServedAsset served = lookup_page_asset("/tovik-gpu-test.js", kPolicy);
  EXPECT_EQ(served.key, "/tovik-gpu-test.js");
  EXPECT_EQ(served.content_type, "text/javascript");
  EXPECT_EQ(served.csp, std::nullopt);
  EXPECT_NE(served.bytes.find("tovikGpuReport"), std::string::npos);
  // The script itself is skipped; no other asset may mention its name, so no page loads it.
  for (const std::string& key : page_asset_keys()) {
    if (key != "/tovik-gpu-test.js") {
      EXPECT_EQ(page_asset(key).value_or("").find("tovik-gpu-test"), std::string::npos)
          << key << " refers to the script";
    }
  }
}

// The whole asset set: a page missing from the build, or one too many, fails.
TEST(EmbeddedPages, AreExactlyTheShippedSet) {
  // The comparison is ordered, so a new page must be added here at its sorted place. Order is by
  // byte: "/games.html" precedes "/games/snake.html" because '.' (0x2E) is below '/' (0x2F).
  EXPECT_EQ(page_asset_keys(), (std::vector<std::string>{
                                   "/about.html",
                                   "/ai.html",
                                   "/engine.html",
                                   "/eula.html",
                                   "/games.html",
                                   "/games/brick-breaker.html",
                                   "/games/color-sort.html",
                                   "/games/flappy-jump.html",
                                   "/games/math-quiz.html",
                                   "/games/maze-runner.html",
                                   "/games/memory-match.html",
                                   "/games/music-maker.html",
                                   "/games/pixel-art.html",
                                   "/games/simon-says.html",
                                   "/games/sliding-puzzle.html",
                                   "/games/snake.html",
                                   "/games/tic-tac-toe.html",
                                   "/games/twenty-forty-eight.html",
                                   "/games/typing-race.html",
                                   "/games/whack-a-mole.html",
                                   "/games/word-scramble.html",
                                   "/index.html",
                                   "/newtab.html",
                                   "/shell.html",
                                   "/test.html",
                                   "/tovik-gpu-test.js",
                               }));
}

// Unlike lookup_page_asset, page_asset neither normalises nor falls back. The first check proves
// the key exists, so each refusal below is due to spelling alone. The explicit length 13 covers
// the 11 characters of "/index.html", the NUL and the "x"; without it the view would stop at the
// NUL and match the real page.
TEST(EmbeddedPages, KeysAreExactPaths) {
  ASSERT_TRUE(page_asset("/index.html").has_value());
  EXPECT_EQ(page_asset("index.html"), std::nullopt);
  EXPECT_EQ(page_asset("/Index.html"), std::nullopt);
  EXPECT_EQ(page_asset("//index.html"), std::nullopt);
  EXPECT_EQ(page_asset("/./index.html"), std::nullopt);
  EXPECT_EQ(page_asset("/x/../index.html"), std::nullopt);
  EXPECT_EQ(page_asset("/index.html/"), std::nullopt);
  EXPECT_EQ(page_asset(std::string_view("/index.html\0x", 13)), std::nullopt);
  EXPECT_EQ(page_asset("/"), std::nullopt);
  EXPECT_EQ(page_asset(""), std::nullopt);
}

// "%2E%2E" decodes to "..", giving "/../shell/js/core.js". That is compared as a plain key and
// matches no page, so the last fallback answers.
TEST(EmbeddedPages, PathsOutsideThePagesGiveTheSplash) {
  // Other bundles of the program live beside the pages; none is reachable.
  ServedAsset served = lookup_page_asset("/%2E%2E/shell/js/core.js", kPolicy);
  EXPECT_EQ(served.key, "/index.html");
}

}  // namespace
}  // namespace kalmora
