/*
 * Pins the exact output of the state records, the timestamp formatter and the default window icon.
 * JSON and timestamps are compared as whole strings, so a change in key order, escaping or digit
 * count fails here. The cases share no state and can run in any order.
 */
#include "state/records.h"

#include <gtest/gtest.h>

#include "base/json_text.h"
#include "program/window_icon.h"
#include "state/timestamp.h"

namespace kalmora {
namespace {

TEST(Records, TabInfoRecordFormKeepsDeclarationOrderAndMapFormSortsKeys) {
  TabInfo tab{"tab-2", "kalmora://ai", "New Tab", false};
  EXPECT_EQ(shell::json_text(record_json(tab)),
            R"({"id":"tab-2","url":"kalmora://ai","title":"New Tab","incognito":false})");
  EXPECT_EQ(shell::json_text(map_json(tab)),
            R"({"id":"tab-2","incognito":false,"title":"New Tab","url":"kalmora://ai"})");
}

TEST(Records, TextsAreEscapedNeverRaw) {
  Bookmark b{"say \"hi\"\\\nnext", "https://ex.example/é", "2025-03-01T09:15:02+00:00"};
  EXPECT_EQ(
      shell::json_text(record_json(b)),
      R"({"title":"say \"hi\"\\\nnext","url":"https://ex.example/é","ts":"2025-03-01T09:15:02+00:00"})");
}

TEST(Timestamp, FractionHasThreeSixOrNineDigitsOnlyWhenNotZero) {
  const std::int64_t t = 1740820502;  // 2025-03-01T09:15:02Z
  struct Case {
    std::uint32_t nanos;
    const char* text;
  } cases[] = {
      {0, "2025-03-01T09:15:02+00:00"},
      {250000000, "2025-03-01T09:15:02.250+00:00"},
      {1000, "2025-03-01T09:15:02.000001+00:00"},
      {1200, "2025-03-01T09:15:02.000001200+00:00"},
      {999999999, "2025-03-01T09:15:02.999999999+00:00"},
  };
  // The shortest group of three digits that loses nothing is used: 250000000 ns is whole
  // milliseconds and gives .250, 1000 ns is whole microseconds and gives .000001, and 1200 ns is
  // neither, so it needs all nine digits.
  for (const auto& c : cases) EXPECT_EQ(format_utc_timestamp(t, c.nanos), c.text);
}

TEST(Timestamp, YearsOutsideFourDigitsCarryASign) {
  EXPECT_EQ(format_utc_timestamp(0, 0), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(format_utc_timestamp(253402300800, 0), "+10000-01-01T00:00:00+00:00");
  // This is one second before year 0000 begins. Year 0000 exists in this calendar, so the year
  // before it is -0001.
  EXPECT_EQ(format_utc_timestamp(-62167219201, 0), "-0001-12-31T23:59:59+00:00");
}

TEST(Timestamp, NowEndsInUtcOffset) {
  std::string ts = utc_timestamp();
  EXPECT_EQ(ts.substr(ts.size() - 6), "+00:00");
  EXPECT_EQ(ts[10], 'T');
}

TEST(WindowIcon, VioletDiscOnDarkBackground) {
  auto icon = default_window_icon();
  // 32 columns by 32 rows of 4 bytes make 4096. A wrong size must stop the test here, because px
  // indexes the buffer unchecked.
  ASSERT_EQ(icon.pixels.size(), 4096u);
  auto px = [&](int col, int row) {
    const auto* p = &icon.pixels[(row * 32 + col) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(px(16, 16), (std::array<int, 4>{0x6c, 0x5c, 0xe7, 255}));
  EXPECT_EQ(px(23, 23), (std::array<int, 4>{0xa1, 0x9a, 0xfd, 179}));  // d = 9.9, the rim
  EXPECT_EQ(px(0, 0), (std::array<int, 4>{0x0a, 0x0f, 0x1c, 255}));
  EXPECT_EQ(px(26, 16), (std::array<int, 4>{0x0a, 0x0f, 0x1c, 255}));  // d = 10 is background
}

}  // namespace
}  // namespace kalmora
