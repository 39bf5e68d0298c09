// Every character the built-in pages use has a glyph in a font installed on
// this machine (scripts/install-deps brings them): no page shows an empty box.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "pages/page_assets.h"

namespace kalmora {
namespace {

// The code points of UTF-8 `text`, each with the pages it is in.
void collect_code_points(std::string_view text, const std::string& page,
                         std::map<char32_t, std::set<std::string>>& out) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3f >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    out[c].insert(page);
    i += length;
  }
}

// Characters that take no glyph of their own: controls, and the marks that
// only choose how the character before them looks.
bool is_drawn(char32_t c) {
  if (c < 0x20 || c == 0x7f) return false;
  if (c >= 0xfe00 && c <= 0xfe0f) return false;  // variation selectors
  if (c == 0x200d) return false;                 // zero-width joiner
  return true;
}

std::string describe(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
  return hex;
}

TEST(PageGlyphs, EveryCharacterOfTheBuiltInPagesHasAGlyphInAnInstalledFont) {
  std::map<char32_t, std::set<std::string>> used;
  for (const std::string& key : page_asset_keys()) collect_code_points(*page_asset(key), key, used);
  ASSERT_TRUE(used.count(U'⛶')) << "the pages' full-screen mark is among those read";

  ASSERT_TRUE(FcInit());
  FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
  ASSERT_NE(fonts, nullptr);
  ASSERT_GT(fonts->nfont, 0);
  auto has_glyph = [&](char32_t c) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcCharSet* charset = nullptr;
      if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch &&
          FcCharSetHasChar(charset, FcChar32(c)))
        return true;
    }
    return false;
  };

  for (const auto& [c, pages] : used) {
    if (!is_drawn(c) || has_glyph(c)) continue;
    std::string where;
    for (const auto& page : pages) where += " " + page;
    ADD_FAILURE() << "no installed font draws " << describe(c) << ", used in" << where;
  }
}

}  // namespace
}  // namespace kalmora
