/*
 * Checks the log from its text specification to the written line. LogFilter::parse turns a spec
 * into levels per target and an optional message pattern, and sends complaints about bad pieces to
 * a stream. format_log_record lays out one record, and Logger joins the two by writing just the
 * records the filter admits. The filter cases are table-driven; the formatting tests use the fixed
 * time WHEN so that whole lines can be compared.
 */
#include "startup/logging.h"

#include <gtest/gtest.h>

#include <sstream>

#include "case_names.h"

namespace kalmora {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;

// 2025-03-01T09:15:02Z
const auto WHEN = std::chrono::system_clock::time_point(sys_days(std::chrono::year(2025) / 3 / 1) +
                                                        9h + 15min + 2s + 750ms);

// One spec, the exact warning text that parsing it must produce (empty for none), and the
// decisions expected from the resulting filter.
struct FilterCase {
  const char* spec;
  const char* warnings;
  // target, level, expected
  std::vector<std::tuple<const char*, Level, bool>> checks;
};
// GoogleTest finds this by its name and the argument's type, and shows the spec in place of the
// raw bytes of the struct.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << "'" << c.spec << "'"; }

class LoggingFilter : public testing::TestWithParam<FilterCase> {};

// The warnings are compared whole, so a spec expected to parse quietly fails if it produces even
// one.
TEST_P(LoggingFilter, DecidesByLongestPrefix) {
  std::ostringstream warnings;
  const auto filter = LogFilter::parse(GetParam().spec, warnings);
  EXPECT_EQ(warnings.str(), GetParam().warnings);
  for (const auto& [target, level, expected] : GetParam().checks) {
    EXPECT_EQ(filter.enabled(target, level), expected)
        << "spec '" << GetParam().spec << "' target " << target << " level "
        << static_cast<int>(level);
  }
}

// Pieces are split at commas and trimmed, and empty ones are ignored. A lone word is a level if it
// names one, in either case, and otherwise a target. Targets match as plain text prefixes. In
// "kalmora_browser=warn, info ,kalmora=trace", kalmora_browser::tabs takes warn from the longer
// match, kalmora_shell takes trace from kalmora, and webkit matches neither and takes info. When a
// target is repeated, as in "a=off,a=debug", the later piece wins.
INSTANTIATE_TEST_SUITE_P(
    Specs, LoggingFilter,
    testing::Values(
        // Absent or empty: errors only.
        FilterCase{
            "",
            "",
            {{"kalmora_browser", Level::error, true}, {"kalmora_browser", Level::warn, false}}},
        FilterCase{"info",
                   "",
                   {{"kalmora_browser", Level::info, true},
                    {"anything", Level::info, true},
                    {"kalmora_browser", Level::debug, false}}},
        FilterCase{"DeBuG", "", {{"x", Level::debug, true}, {"x", Level::trace, false}}},
        FilterCase{"off", "", {{"x", Level::error, false}}},
        // A bare target or an empty level enables everything for it.
        FilterCase{"kalmora",
                   "",
                   {{"kalmora_browser", Level::trace, true}, {"other", Level::error, false}}},
        FilterCase{"kalmora=", "", {{"kalmora", Level::trace, true}}},
        // The longest matching target wins, whatever the order of the text.
        FilterCase{"kalmora_browser=warn, info ,kalmora=trace",
                   "",
                   {{"kalmora_browser", Level::info, false},
                    {"kalmora_browser::tabs", Level::warn, true},
                    {"kalmora_shell", Level::trace, true},
                    {"webkit", Level::info, true},
                    {"webkit", Level::debug, false}}},
        FilterCase{"a=off,a=debug", "", {{"a", Level::debug, true}}},
        FilterCase{" , ,info,,", "", {{"x", Level::info, true}}},
        // A bad level is skipped and the rest still applies.
        FilterCase{"kalmora=loud,info",
                   "warning: invalid logging spec 'loud', ignoring it\n",
                   {{"kalmora", Level::info, true}, {"kalmora", Level::debug, false}}},
        FilterCase{"a=b=c,debug",
                   "warning: invalid logging spec 'a=b=c', ignoring it\n",
                   {{"a", Level::debug, true}}},
        // Every piece skipped: errors only.
        FilterCase{"x=nope",
                   "warning: invalid logging spec 'nope', ignoring it\n",
                   {{"x", Level::error, true}, {"x", Level::warn, false}}},
        // Two slashes reject the whole text.
        FilterCase{"info/a/b",
                   "warning: invalid logging spec 'info/a/b' (too many '/'s), ignoring it\n",
                   {{"x", Level::error, true}, {"x", Level::info, false}}}),
    NumberedBy<&FilterCase::spec>{});

// The text after the slash is a regular expression searched for anywhere in the message, so
// "launched" at the end is enough. enabled() looks at level and target alone; the message is a
// separate question for matches().
TEST(LoggingFilterPattern, MessagesMustMatch) {
  std::ostringstream warnings;
  const auto filter = LogFilter::parse("info/launch(ed)?", warnings);
  EXPECT_EQ(warnings.str(), "");
  EXPECT_TRUE(filter.enabled("kalmora_browser", Level::info));
  EXPECT_TRUE(filter.matches("KalmoraAI v1.0.0 launched"));
  EXPECT_FALSE(filter.matches("tab closed"));
}

// Nothing before the slash is the same as an empty spec, so the default level applies.
TEST(LoggingFilterPattern, PatternAloneKeepsErrorsOnly) {
  std::ostringstream warnings;
  const auto filter = LogFilter::parse("/abc", warnings);
  EXPECT_TRUE(filter.has_pattern());
  EXPECT_TRUE(filter.enabled("x", Level::error));
  EXPECT_FALSE(filter.enabled("x", Level::warn));
}

// A bad pattern costs just the pattern: the level before the slash still holds, and matches() then
// accepts any message.
TEST(LoggingFilterPattern, InvalidPatternWarnsAndIsDropped) {
  std::ostringstream warnings;
  const auto filter = LogFilter::parse("info/(unclosed", warnings);
  // The middle of the warning is left unchecked because its wording may come from the regex
  // library.
  EXPECT_TRUE(warnings.str().starts_with("warning: invalid regex filter - ")) << warnings.str();
  EXPECT_TRUE(warnings.str().ends_with(", ignoring it\n")) << warnings.str();
  EXPECT_FALSE(filter.has_pattern());
  EXPECT_TRUE(filter.enabled("x", Level::info));
  EXPECT_TRUE(filter.matches("anything"));
}

// Unlike level names, the style is case-sensitive: "ALWAYS" is treated like "auto" and follows the
// terminal.
TEST(LoggingStyle, OnlyAlwaysAndNeverOverrideTheTerminal) {
  // Both terminal states are tried, since with one alone a fixed answer could pass for following
  // the terminal.
  for (bool terminal : {false, true}) {
    EXPECT_TRUE(colour_enabled("always", terminal));
    EXPECT_FALSE(colour_enabled("never", terminal));
    for (const char* style : {"auto", "", "ALWAYS", "yes"}) {
      EXPECT_EQ(colour_enabled(style, terminal), terminal) << style;
    }
  }
}

// Level names are padded to five characters so that targets line up: INFO and WARN are followed by
// two spaces, ERROR by one. WHEN lies 750 ms past the second and still prints as 02, so fractions
// are cut off, not rounded.
TEST(LoggingFormat, PlainRecord) {
  EXPECT_EQ(
      format_log_record(Level::info, "kalmora_browser", "KalmoraAI v1.0.0 launched", WHEN, false),
      "[2025-03-01T09:15:02Z INFO  kalmora_browser] KalmoraAI v1.0.0 launched\n");
  EXPECT_EQ(format_log_record(Level::error, "t", "m", WHEN, false),
            "[2025-03-01T09:15:02Z ERROR t] m\n");
  EXPECT_EQ(format_log_record(Level::warn, "t", "m", WHEN, false),
            "[2025-03-01T09:15:02Z WARN  t] m\n");
}

// Each line after the first gets four spaces, which keeps it from looking like a new record. The
// record ends in a single newline.
TEST(LoggingFormat, FurtherLinesAreIndented) {
  EXPECT_EQ(format_log_record(Level::debug, "t", "one\ntwo\nthree", WHEN, false),
            "[2025-03-01T09:15:02Z DEBUG t] one\n    two\n    three\n");
}

// Colour is recognised by the escape character that begins a terminal sequence. The exact codes
// are left open, but the level name must remain readable as one piece.
TEST(LoggingFormat, ColourOnlyWhenAsked) {
  const auto coloured = format_log_record(Level::trace, "t", "m", WHEN, true);
  EXPECT_NE(coloured.find("\x1b["), std::string::npos);
  EXPECT_NE(coloured.find("TRACE"), std::string::npos);
  EXPECT_EQ(format_log_record(Level::trace, "t", "m", WHEN, false).find('\x1b'), std::string::npos);
}

// Runs one record through a new Logger without colour and returns what was written, or an empty
// string if the filter dropped it. The streams are declared before the logger and so outlive it.
std::string logged(const char* spec, Level level, const char* target, const char* message) {
  std::ostringstream warnings, out;
  Logger logger(LogFilter::parse(spec, warnings), false, out);
  logger.log(level, target, message);
  return out.str();
}

// log() takes no time, so the tests compare the end of the line and leave the timestamp out.
TEST(LoggingLogger, WritesOnlyAdmittedRecords) {
  EXPECT_EQ(logged("", Level::info, "kalmora_browser", "KalmoraAI v1.0.0 launched"), "");
  EXPECT_TRUE(logged("", Level::error, "kalmora_browser", "bad")
                  .ends_with(" ERROR kalmora_browser] bad\n"));
  EXPECT_TRUE(logged("info", Level::info, "kalmora_browser", "KalmoraAI v1.0.0 launched")
                  .ends_with(" INFO  kalmora_browser] KalmoraAI v1.0.0 launched\n"));
  // The level passes here, but "launched" does not contain "tab": a record needs both.
  EXPECT_EQ(logged("info/tab", Level::info, "kalmora_browser", "launched"), "");
  // The second slash voids the whole spec, including its level, so the filter is back to errors
  // only and the info record is dropped.
  EXPECT_EQ(logged("info/a/b", Level::info, "kalmora_browser", "launched"), "");
}

}  // namespace
}  // namespace kalmora
