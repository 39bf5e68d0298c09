// The tab title of a navigated address and the trimming of the history.

#include "tabs/navigation.h"

#include <gtest/gtest.h>

#include "case_names.h"

namespace kalmora {
namespace {

struct TitleCase {
  const char* address;
  const char* title;
};
// GoogleTest finds this overload through the namespace of TitleCase and prints the address when a
// case fails, instead of the raw bytes of the struct.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.address; }

class NavigationTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(NavigationTitleTest, FollowsTheTitleRule) {
  EXPECT_EQ(navigation_title(GetParam().address), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationTitleTest,
    ::testing::Values(TitleCase{"https://example.com/a/b?c=d", "example.com"},
                      TitleCase{"http://127.0.0.1:8080/page.html", "127.0.0.1:8080"},
                      TitleCase{"https://www.google.com/search?q=cats", "www.google.com"},
                      TitleCase{"https://www.google.com/", "www.google.com"},
                      TitleCase{"https://10.1.2.3", "10.1.2.3"}, TitleCase{"https://", ""},
                      // Every occurrence goes, not only the leading one.
                      TitleCase{"https://https://host/x", "host"},
                      TitleCase{"http://a.b/?next=https://c.d", "a.b"},
                      TitleCase{"https://http://x.y:1/", "x.y:1"},
                      TitleCase{"kalmora://newtab", "newtab"}, TitleCase{"kalmora://ai", "ai"},
                      TitleCase{"kalmora://engine", "engine"},
                      TitleCase{"kalmora://kalmora://x", "x"}),
    NumberedBy<&TitleCase::address>{});

// Numbers the entries from 0, oldest first, so that a URL found after trimming tells which
// original position survived.
std::vector<HistoryEntry> history_of(std::size_t n) {
  std::vector<HistoryEntry> h;
  for (std::size_t i = 0; i < n; ++i) {
    std::string url = "https://h/" + std::to_string(i);
    h.push_back({url, url, "2025-01-01T00:00:00+00:00"});
  }
  return h;
}

const HistoryEntry kNewEntry{"https://new/", "https://new/", "2025-01-02T00:00:00+00:00"};

TEST(HistoryTrimming, BelowTheLimitOnlyAppends) {
  // One below the limit: the append reaches exactly 5000, which is still allowed.
  auto h = history_of(4999);
  append_history(h, kNewEntry);
  ASSERT_EQ(h.size(), 5000u);
  EXPECT_EQ(h.front().url, "https://h/0");
  EXPECT_EQ(h.back().url, "https://new/");
}

TEST(HistoryTrimming, AtTheLimitDropsTheOldestThousandAfterAppending) {
  auto h = history_of(5000);
  append_history(h, kNewEntry);
  // 5000 entries plus the new one, less the 1000 oldest, leave 4001. Old entry 1000 moves to index
  // 0, so index 3998 holds entry 4998 and the new one sits last at index 4000.
  ASSERT_EQ(h.size(), 4001u);
  EXPECT_EQ(h.front().url, "https://h/1000");
  EXPECT_EQ(h[3998].url, "https://h/4998");
  EXPECT_EQ(h[3999].url, "https://h/4999");
  EXPECT_EQ(h.back().url, "https://new/");
  EXPECT_EQ(h.back().ts, kNewEntry.ts);
}

}  // namespace
}  // namespace kalmora
