// Each built-in page is served whole, on its own, so each carries its own copy
// of the small helpers it needs and of its family's colours. These tests keep
// the copies of a family (the top-level pages, the games) the same, so that a
// fix made in one copy cannot be missing from the others.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pages/page_assets.h"

namespace kalmora {
namespace {

enum class Family { kTop, kGames };

const char* name_of(Family f) { return f == Family::kTop ? "the top-level pages" : "the games"; }

std::optional<Family> family_of(std::string_view key) {
  if (!key.ends_with(".html")) return std::nullopt;
  if (key.starts_with("/games/") && key.find('/', 7) == std::string_view::npos)
    return Family::kGames;
  if (key.find('/', 1) == std::string_view::npos) return Family::kTop;
  return std::nullopt;
}

// The text of every `<open>…</close>` block of `page`, one after another.
std::string blocks(std::string_view page, std::string_view open, std::string_view close) {
  std::string out;
  for (std::size_t at = page.find(open); at != std::string_view::npos; at = page.find(open, at)) {
    at += open.size();
    std::size_t end = page.find(close, at);
    if (end == std::string_view::npos) break;
    out.append(page.substr(at, end - at)).push_back('\n');
    at = end;
  }
  return out;
}

// `js` with its comments blanked and, unless `keep_literals`, the insides of
// its strings, template strings and regular expressions too. Blanks keep line
// breaks, so positions in the result are positions in `js`.
std::string mask(std::string_view js, bool keep_literals) {
  std::string out(js);
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < out.size(); ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  auto identifier = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
  };
  char last = 0;  // the last character of code seen, to tell a regex from a division
  std::string word;
  for (std::size_t i = 0; i < js.size();) {
    char c = js[i];
    if (c == '/' && i + 1 < js.size() && (js[i + 1] == '/' || js[i + 1] == '*')) {
      std::size_t end = js[i + 1] == '/' ? js.find('\n', i) : js.find("*/", i + 2);
      end = end == std::string_view::npos ? js.size() : end + (js[i + 1] == '*' ? 2 : 0);
      blank(i, end);
      i = end;
      continue;
    }
    bool regex = c == '/' &&
                 (last == 0 ||
                  std::string_view("(,=:[!&|?{};+-*%<>~^").find(last) != std::string_view::npos ||
                  word == "return" || word == "typeof");
    if (c == '\'' || c == '"' || c == '`' || regex) {
      bool in_class = false;
      std::size_t k = i + 1;
      for (; k < js.size(); ++k) {
        if (js[k] == '\\') {
          ++k;
          continue;
        }
        if (regex && js[k] == '[') in_class = true;
        if (regex && js[k] == ']') in_class = false;
        if (js[k] == c && !in_class) break;
        if (js[k] == '\n' && c != '`') break;
      }
      if (!keep_literals) blank(i + 1, k);
      i = k + 1;
      last = c;
      word.clear();
      continue;
    }
    if (identifier(c)) {
      word = i > 0 && identifier(js[i - 1]) ? word + c : std::string(1, c);
      last = c;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      last = c;
      word.clear();
    }
    ++i;
  }
  return out;
}

// Runs of white space made one space, the ends trimmed.
std::string squeeze(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The source of the top-level `function name(...) {...}` in `script`, its
// comments left out and its white space squeezed; nothing when the script
// declares no such function.
std::optional<std::string> helper_source(const std::string& script, const std::string& name) {
  const std::string code = mask(script, false);
  const std::string head = "function " + name + "(";
  for (std::size_t at = code.find(head); at != std::string::npos; at = code.find(head, at + 1)) {
    if (at != 0 && code[at - 1] != '\n') continue;
    std::size_t open = code.find('{', at);
    int depth = 0;
    for (std::size_t k = open; k < code.size(); ++k) {
      if (code[k] == '{') ++depth;
      if (code[k] == '}' && --depth == 0)
        return squeeze(mask(std::string_view(script).substr(at, k + 1 - at), true));
    }
    return "(no end)";
  }
  return std::nullopt;
}

// The text that most of `copies` (page → text) share, and the pages sharing it.
std::pair<std::string, std::string> most_common(const std::map<std::string, std::string>& copies) {
  std::map<std::string, std::vector<std::string>> pages_of;
  for (const auto& [page, text] : copies) pages_of[text].push_back(page);
  auto best = std::max_element(pages_of.begin(), pages_of.end(), [](const auto& a, const auto& b) {
    return a.second.size() < b.second.size();
  });
  std::string pages;
  for (const auto& p : best->second) pages += (pages.empty() ? "" : ", ") + p;
  return {best->first, pages};
}

// Fails for every page of `copies` whose text is not the common one.
void expect_one_text(const std::map<std::string, std::string>& copies, const std::string& what) {
  if (copies.size() < 2) return;
  auto [common, holders] = most_common(copies);
  for (const auto& [page, text] : copies)
    if (text != common)
      ADD_FAILURE() << page << ": its " << what << " has drifted from the one in " << holders
                    << "\n  here:  " << text << "\n  there: " << common;
}

struct Page {
  std::string key;
  Family family;
  std::string script;
  std::string style;
};

std::vector<Page> family_pages() {
  std::vector<Page> out;
  for (const std::string& key : page_asset_keys()) {
    auto family = family_of(key);
    if (!family) continue;
    std::string text = *page_asset(key);
    out.push_back(
        {key, *family, blocks(text, "<script>", "</script>"), blocks(text, "<style>", "</style>")});
  }
  return out;
}

// The helpers each page of a family writes out for itself.
struct Helper {
  const char* name;
  Family family;
};
constexpr Helper kHelpers[] = {
    {"inv", Family::kTop},          {"esc", Family::kTop},
    {"el", Family::kTop},           {"$", Family::kGames},
    {"tone", Family::kGames},       {"audioContext", Family::kGames},
    {"shuffle", Family::kGames},    {"stopClock", Family::kGames},
    {"setMessage", Family::kGames}, {"setFeedback", Family::kGames},
};

// Copies that differ from their family's on purpose.
struct OwnVariant {
  const char* helper;
  const char* page;
};
constexpr OwnVariant kOwnVariants[] = {
    // The self-test page reports a call that could not be made as a failed
    // check, where the other pages show nothing for it.
    {"inv", "/test.html"},
};

bool own_variant(const std::string& helper, const std::string& page) {
  return std::any_of(std::begin(kOwnVariants), std::end(kOwnVariants),
                     [&](const OwnVariant& v) { return helper == v.helper && page == v.page; });
}

TEST(PageCopies, EachHelperIsTheSameInEveryPageOfItsFamily) {
  const std::vector<Page> pages = family_pages();
  for (const Helper& helper : kHelpers) {
    std::map<std::string, std::string> copies;
    for (const Page& page : pages) {
      if (page.family != helper.family || own_variant(helper.name, page.key)) continue;
      if (auto source = helper_source(page.script, helper.name)) copies[page.key] = *source;
    }
    EXPECT_GE(copies.size(), 2u) << "fewer than two of " << name_of(helper.family) << " define "
                                 << helper.name << ": nothing to compare";
    expect_one_text(copies, std::string("copy of ") + helper.name);
  }
}

TEST(PageCopies, OwnVariantsAreStillThere) {
  for (const OwnVariant& v : kOwnVariants) {
    auto text = page_asset(v.page);
    ASSERT_TRUE(text) << v.page;
    EXPECT_TRUE(helper_source(blocks(*text, "<script>", "</script>"), v.helper))
        << v.page << " no longer has its own " << v.helper << ": take it off the list";
  }
}

// The rules of a style sheet, selector → declarations; at-rules left out.
std::vector<std::pair<std::string, std::string>> css_rules(std::string_view css) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t at = 0;
  while (true) {
    std::size_t open = css.find('{', at);
    if (open == std::string_view::npos) break;
    std::string selector = squeeze(css.substr(at, open - at));
    std::size_t close = open;
    for (int depth = 0; close < css.size(); ++close) {
      if (css[close] == '{') ++depth;
      if (css[close] == '}' && --depth == 0) break;
    }
    if (!selector.starts_with("@"))
      out.emplace_back(selector, squeeze(css.substr(open + 1, close - open - 1)));
    at = close + 1;
  }
  return out;
}

// The `name:value` declarations of a rule's body.
std::vector<std::pair<std::string, std::string>> declarations(std::string_view body) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t end = std::min(body.find(';', at), body.size());
    std::string_view item = body.substr(at, end - at);
    std::size_t colon = item.find(':');
    if (colon != std::string_view::npos)
      out.emplace_back(squeeze(item.substr(0, colon)), squeeze(item.substr(colon + 1)));
    at = end + 1;
  }
  return out;
}

TEST(PageCopies, TheTopLevelPagesShareOnePalette) {
  std::map<std::string, std::map<std::string, std::string>> value_of;  // property → page → value
  std::map<std::string, std::map<std::string, std::string>> name_of;  // value → page → property
  int pages_with_palette = 0;
  for (const Page& page : family_pages()) {
    if (page.family != Family::kTop) continue;
    for (const auto& [selector, body] : css_rules(page.style)) {
      if (selector != ":root") continue;
      ++pages_with_palette;
      for (const auto& [property, value] : declarations(body)) {
        if (!property.starts_with("--")) continue;
        value_of[property][page.key] = value;
        std::string& name = name_of[value][page.key];
        if (!name.empty())
          ADD_FAILURE() << page.key << ": the colour " << value << " goes by two names, " << name
                        << " and " << property;
        name = property;
      }
    }
  }
  EXPECT_GE(pages_with_palette, 2);
  for (const auto& [property, copies] : value_of) expect_one_text(copies, "value of " + property);
  for (const auto& [value, copies] : name_of)
    expect_one_text(copies, "name for the colour " + value);
}

TEST(PageCopies, TheGamesShareTheColoursOfTheirCommonParts) {
  // The parts every game has; their sizes follow each game's layout, their
  // colours are the family's.
  const std::set<std::string> common = {"body",         ".sub",       "button", ".btn",
                                        "button:hover", ".btn:hover", "canvas"};
  std::map<std::string, std::map<std::string, std::string>> colours;  // selector → page → colours
  for (const Page& page : family_pages()) {
    if (page.family != Family::kGames) continue;
    for (const auto& [selector, body] : css_rules(page.style)) {
      if (!common.count(selector)) continue;
      std::string coloured;
      for (const auto& [property, value] : declarations(body))
        if (value.find('#') != std::string::npos) coloured += property + ":" + value + ";";
      colours[selector][page.key] = coloured;
    }
  }
  for (const std::string& selector : common) {
    EXPECT_GE(colours[selector].size(), 2u) << "fewer than two games style " << selector;
    expect_one_text(colours[selector], "colours of " + selector);
  }
}

TEST(PageCopies, ThePagesOfAFamilyDeclareInOneStyle) {
  // The games use block-scoped names and arrow callbacks; the top-level pages
  // are written throughout with `var` and function expressions. In both, a
  // top-level helper is a function declaration.
  const std::regex block_scoped(R"((^|[^\w$.])(let|const)\s+[\w$\[{])");
  const std::regex var(R"((^|[^\w$.])var\s+[\w$])");
  const std::regex function_expression(R"((^|[^\w$.])function\s*\()");
  const std::regex arrow(R"(=>)");
  const std::regex arrow_helper(R"((^|\n)(let|const)\s+[\w$]+\s*=\s*(\([^)]*\)|[\w$]+)\s*=>)");
  for (const Page& page : family_pages()) {
    const std::string code = mask(page.script, false);
    if (page.family == Family::kGames) {
      EXPECT_FALSE(std::regex_search(code, var)) << page.key << " declares with var";
      EXPECT_FALSE(std::regex_search(code, function_expression))
          << page.key << " writes a callback as a function expression";
      EXPECT_FALSE(std::regex_search(code, arrow_helper))
          << page.key << " assigns a top-level helper as an arrow, not as a function declaration";
    } else {
      EXPECT_FALSE(std::regex_search(code, block_scoped))
          << page.key << " declares with let or const";
      EXPECT_FALSE(std::regex_search(code, arrow)) << page.key << " writes an arrow function";
    }
  }
}

// The scanner under the checks above: a brace, quote or slash inside a
// string, comment or regular expression must not end a helper early.
TEST(PageCopies, AHelperIsReadToItsOwnClosingBrace) {
  const std::string script =
      "var x = 1;\n"
      "function f(a) {\n"
      "  // a } in a comment\n"
      "  var s = '}' + \"{\" + `}`;  /* } */\n"
      "  return a.replace(/[}']/g, '') / 2;\n"
      "}\n"
      "function g() {}\n"
      "  function h() {}\n";
  EXPECT_EQ(helper_source(script, "f"),
            "function f(a) { var s = '}' + \"{\" + `}`; return a.replace(/[}']/g, '') / 2; }");
  EXPECT_EQ(helper_source(script, "g"), "function g() {}");
  EXPECT_EQ(helper_source(script, "h"), std::nullopt) << "only top-level helpers count";
  EXPECT_EQ(helper_source(script, "x"), std::nullopt);
}

}  // namespace
}  // namespace kalmora
