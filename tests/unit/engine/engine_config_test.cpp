/*
 * Pins down how the stored engine record is parsed, located and loaded. parse_engine_config turns
 * text into a record or nothing, engine_config_path_from picks the file's place from the
 * environment values it is handed, and load_engine_config joins the two and answers with the
 * default record when the file can't be used. The load tests run on EngineFileTest, which points
 * XDG_CONFIG_HOME at a temporary directory, so each one starts without an engine file. A stored
 * servo choice is kept by the parser and replaced only on loading.
 */
#include "engine/engine_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "case_names.h"
#include "unit/engine/engine_file_fixture.h"

namespace kalmora {
namespace {

using testing_support::EngineFileTest;
using testing_support::ScopedEnv;

// A complete record in object form. The opening brace must stay at index 0, because one parse case
// inserts an additional member at index 1 to build a duplicate key.
constexpr const char* FULL =
    R"({"active_engine":"webview","servo_available":true,"webview_version":"2.44",)"
    R"("servo_version":"0.1","last_switched":"2025-03-01T09:15:02+00:00"})";

// The record that FULL describes. active_engine is left at its default, so comparing this with
// parsed FULL also requires that default to be webview.
EngineConfig full_record() {
  EngineConfig c;
  c.servo_available = true;
  c.webview_version = "2.44";
  c.servo_version = "0.1";
  c.last_switched = "2025-03-01T09:15:02+00:00";
  return c;
}

// Arguments follow the order of the array form: engine, servo flag, webview version, servo
// version, last switch. The two versions share a type, so swapping them would still compile.
EngineConfig record(EngineKind kind, bool servo_available, std::string webview, std::string servo,
                    std::optional<std::string> last) {
  return EngineConfig{kind, servo_available, std::move(webview), std::move(servo), std::move(last)};
}

// expected is std::nullopt when the whole text must be refused; there is no partly filled result.
// text is a std::string because several cases are built by appending to or inserting into FULL.
struct ParseCase {
  const char* label;
  std::string text;
  std::optional<EngineConfig> expected;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.label; }

class EngineConfigParse : public testing::TestWithParam<ParseCase> {};

// Comparing optionals covers both outcomes at once: two empty ones are equal, an empty and a
// filled one differ, and two filled ones compare their records.
TEST_P(EngineConfigParse, AcceptsOnlyTheStrictFormat) {
  EXPECT_EQ(parse_engine_config(GetParam().text), GetParam().expected);
}

// Objects may list members in any order, and unknown members are skipped with whatever they hold,
// even a repeated key inside. A repeated known key is refused, though both values agree.
// last_switched may be absent or null in an object but not a number; in an array its slot must be
// present, so four elements fail just as six do. The engine is a lower-case name or an object with
// that one name mapped to null. After the value only whitespace may follow, and a byte order mark
// before it is refused.
INSTANTIATE_TEST_SUITE_P(
    Variants, EngineConfigParse,
    testing::Values(
        ParseCase{"full_object", FULL, full_record()},
        ParseCase{"members_in_any_order_with_spacing",
                  " {\n\t\"servo_version\" : \"\", \"webview_version\":\"\",\r\n"
                  "\"servo_available\":false,\"active_engine\":\"webview\"}",
                  record(EngineKind::webview, false, "", "", std::nullopt)},
        ParseCase{"stored_servo_kept_by_parser",
                  R"({"active_engine":"servo","servo_available":true,"webview_version":"w",)"
                  R"("servo_version":"s","last_switched":"yesterday"})",
                  record(EngineKind::servo, true, "w", "s", "yesterday")},
        ParseCase{"last_switched_null",
                  R"({"active_engine":"webview","servo_available":false,"webview_version":"w",)"
                  R"("servo_version":"s","last_switched":null})",
                  record(EngineKind::webview, false, "w", "s", std::nullopt)},
        ParseCase{"engine_as_unit_object",
                  R"({"active_engine":{"servo":null},"servo_available":true,)"
                  R"("webview_version":"w","servo_version":"s"})",
                  record(EngineKind::servo, true, "w", "s", std::nullopt)},
        ParseCase{"extra_member_skipped",
                  R"({"active_engine":"webview","servo_available":false,"webview_version":"w",)"
                  R"("servo_version":"s","extra":{"x":[1,2,{"y":null}],"x":2}})",
                  record(EngineKind::webview, false, "w", "s", std::nullopt)},
        ParseCase{"array_form", R"(["webview",true,"w","s","t"])",
                  record(EngineKind::webview, true, "w", "s", "t")},
        ParseCase{"array_form_unit_engine", R"([{"webview":null},false,"w","s",null])",
                  record(EngineKind::webview, false, "w", "s", std::nullopt)},
        ParseCase{"trailing_whitespace", std::string(FULL) + "\n\n  \r\n\t", full_record()},
        ParseCase{"last_switched_not_a_string",
                  R"({"active_engine":"webview","servo_available":false,"webview_version":"w",)"
                  R"("servo_version":"s","last_switched":5})",
                  std::nullopt},
        ParseCase{"missing_servo_version",
                  R"({"active_engine":"webview","servo_available":false,"webview_version":"w"})",
                  std::nullopt},
        ParseCase{"missing_engine",
                  R"({"servo_available":false,"webview_version":"w","servo_version":"s"})",
                  std::nullopt},
        ParseCase{"duplicate_key_same_value",
                  R"({"active_engine":"webview","active_engine":"webview","servo_available":false,)"
                  R"("webview_version":"w","servo_version":"s"})",
                  std::nullopt},
        ParseCase{"duplicate_optional_key", std::string(FULL).insert(1, R"("last_switched":null,)"),
                  std::nullopt},
        ParseCase{"duplicate_in_unit_object",
                  R"({"active_engine":{"servo":null,"servo":null},"servo_available":false,)"
                  R"("webview_version":"w","servo_version":"s"})",
                  std::nullopt},
        ParseCase{"duplicate_in_array_unit_object",
                  R"([{"servo":null,"servo":null},false,"w","s",null])", std::nullopt},
        ParseCase{"unit_object_two_members",
                  R"({"active_engine":{"servo":null,"webview":null},"servo_available":false,)"
                  R"("webview_version":"w","servo_version":"s"})",
                  std::nullopt},
        ParseCase{"unit_object_with_value",
                  R"({"active_engine":{"servo":1},"servo_available":false,)"
                  R"("webview_version":"w","servo_version":"s"})",
                  std::nullopt},
        ParseCase{"engine_other_case",
                  R"({"active_engine":"WebView","servo_available":false,"webview_version":"w",)"
                  R"("servo_version":"s"})",
                  std::nullopt},
        ParseCase{"unknown_engine",
                  R"({"active_engine":"gecko","servo_available":false,"webview_version":"w",)"
                  R"("servo_version":"s"})",
                  std::nullopt},
        ParseCase{"servo_available_string",
                  R"({"active_engine":"webview","servo_available":"true","webview_version":"w",)"
                  R"("servo_version":"s"})",
                  std::nullopt},
        ParseCase{"servo_available_number",
                  R"({"active_engine":"webview","servo_available":1,"webview_version":"w",)"
                  R"("servo_version":"s"})",
                  std::nullopt},
        ParseCase{"version_not_string",
                  R"({"active_engine":"webview","servo_available":false,"webview_version":2,)"
                  R"("servo_version":"s"})",
                  std::nullopt},
        ParseCase{"array_of_four", R"(["webview",true,"w","s"])", std::nullopt},
        ParseCase{"array_of_six", R"(["webview",true,"w","s",null,1])", std::nullopt},
        ParseCase{"trailing_character", std::string(FULL) + "x", std::nullopt},
        ParseCase{"second_value", std::string(FULL) + " {}", std::nullopt},
        ParseCase{"byte_order_mark", "\xEF\xBB\xBF" + std::string(FULL), std::nullopt},
        ParseCase{"comment", std::string(FULL) + "// note", std::nullopt},
        ParseCase{"empty", "", std::nullopt}, ParseCase{"only_blanks", " \n", std::nullopt},
        ParseCase{"string_value", R"("webview")", std::nullopt},
        ParseCase{"null_value", "null", std::nullopt},
        ParseCase{"invalid_utf8_in_string",
                  "{\"active_engine\":\"webview\",\"servo_available\":false,"
                  "\"webview_version\":\"\xff\",\"servo_version\":\"s\"}",
                  std::nullopt},
        ParseCase{"utf8_in_string",
                  "{\"active_engine\":\"webview\",\"servo_available\":false,"
                  "\"webview_version\":\"é\",\"servo_version\":\"s\"}",
                  record(EngineKind::webview, false, "é", "s", std::nullopt)}),
    NamedBy<&ParseCase::label>{});

// For xdg and home, nullptr stands for an unset variable and "" for one that is set but empty.
// user_home is the answer of the third lookup step, std::nullopt when it finds nothing.
struct PathCase {
  const char* label;
  const char* xdg;
  const char* home;
  std::optional<std::string> user_home;
  const char* expected;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.label; }

class EngineConfigPath : public testing::TestWithParam<PathCase> {};

// The third step is passed as a callable, so the test can supply its answer without depending on
// the account it runs under.
TEST_P(EngineConfigPath, FollowsTheLookupOrder) {
  const auto& c = GetParam();
  EXPECT_EQ(engine_config_path_from(c.xdg, c.home, [&] { return c.user_home; }), c.expected);
}

// An absolute xdg value wins; a relative or empty one is passed over. home is used even when
// relative, but not when empty: with xdg unset, home "" and user home "/pw" the result lies under
// /pw/.config. With none of the three, the path starts at "./" and has no .config part. A trailing
// slash on a base does not double the separator.
INSTANTIATE_TEST_SUITE_P(Rules, EngineConfigPath,
                         testing::Values(PathCase{"xdg_absolute", "/x/conf", "/home/u", "/pw",
                                                  "/x/conf/kalmora-browser/engine.json"},
                                         PathCase{"xdg_trailing_slash", "/x/conf/", "/home/u",
                                                  "/pw", "/x/conf/kalmora-browser/engine.json"},
                                         PathCase{"xdg_relative_ignored", "conf", "/home/u", "/pw",
                                                  "/home/u/.config/kalmora-browser/engine.json"},
                                         PathCase{"xdg_empty_ignored", "", "/home/u", "/pw",
                                                  "/home/u/.config/kalmora-browser/engine.json"},
                                         PathCase{"home_relative_kept", nullptr, "rel/home", "/pw",
                                                  "rel/home/.config/kalmora-browser/engine.json"},
                                         PathCase{"home_trailing_slash", nullptr, "/home/u/", "/pw",
                                                  "/home/u/.config/kalmora-browser/engine.json"},
                                         PathCase{"user_database", nullptr, "", "/pw",
                                                  "/pw/.config/kalmora-browser/engine.json"},
                                         PathCase{"working_directory", nullptr, nullptr,
                                                  std::nullopt, "./kalmora-browser/engine.json"}),
                         NamedBy<&PathCase::label>{});

// The same rules through the real process environment, which ScopedEnv puts back afterwards so
// that other tests see their own values.
TEST(EngineConfigPathEnv, ReadsTheEnvironment) {
  {
    // The inner block restores XDG_CONFIG_HOME before the second half sets it again.
    ScopedEnv xdg("XDG_CONFIG_HOME", "/etc/xdg-test");
    EXPECT_EQ(engine_config_path(), "/etc/xdg-test/kalmora-browser/engine.json");
  }
  // A relative value is ignored, so the lookup moves on to HOME, which is set as well to make the
  // answer predictable.
  ScopedEnv xdg("XDG_CONFIG_HOME", "relative");
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(engine_config_path(), "/home/someone/.config/kalmora-browser/engine.json");
}

using EngineConfigLoad = EngineFileTest;

// The fixture creates only the temporary root, so the engine directory would exist here only if
// loading had made it.
TEST_F(EngineConfigLoad, MissingFileGivesDefaults) {
  EXPECT_EQ(load_engine_config(), EngineConfig{});
  EXPECT_FALSE(std::filesystem::exists(engine_dir()));  // nothing is created
}

// Loading replaces a stored servo by webview and clears servo_available with it. Both versions and
// the switch time survive, so this is a correction of the record and not a fall back to defaults.
TEST_F(EngineConfigLoad, StoredServoFallsBackToWebview) {
  write_engine_file(R"({"active_engine":"servo","servo_available":true,"webview_version":"w",)"
                    R"("servo_version":"s","last_switched":"2025-01-01"})");
  EXPECT_EQ(load_engine_config(), record(EngineKind::webview, false, "w", "s", "2025-01-01"));
}

// The counterpart of the case above: with webview stored, servo_available stays true, so the flag
// is cleared only along with a servo choice.
TEST_F(EngineConfigLoad, StoredWebviewKeepsServoAvailable) {
  write_engine_file(FULL);
  EXPECT_EQ(load_engine_config(), full_record());
}

// servo_version is missing, which refuses the whole text. The valid members must not leak through:
// neither true nor "w" may appear in the result.
TEST_F(EngineConfigLoad, UnusableFileGivesTheWholeDefaultRecord) {
  write_engine_file(R"({"active_engine":"webview","servo_available":true,"webview_version":"w"})");
  EXPECT_EQ(load_engine_config(), EngineConfig{});
}

// 0x80 is a UTF-8 continuation byte with no lead byte. It follows the closing brace, so the check
// has to reach beyond string contents.
TEST_F(EngineConfigLoad, InvalidUtf8OutsideStringsGivesDefaults) {
  write_engine_file(std::string(FULL) + "\x80");
  EXPECT_EQ(load_engine_config(), EngineConfig{});
}

// Creates a directory that is itself named engine.json, so the path exists but holds nothing to
// read as a file.
TEST_F(EngineConfigLoad, DirectoryAtThePathGivesDefaults) {
  std::filesystem::create_directories(engine_file());
  EXPECT_EQ(load_engine_config(), EngineConfig{});
}

// The link's target is never created: the directory entry is there, yet following it finds no
// file.
TEST_F(EngineConfigLoad, DanglingLinkGivesDefaults) {
  std::filesystem::create_directories(engine_dir());
  std::filesystem::create_symlink(engine_dir() / "nowhere.json", engine_file());
  EXPECT_EQ(load_engine_config(), EngineConfig{});
}

// Only a regular file is read: nothing at the path may stall the load or
// make it read without end.
TEST_F(EngineConfigLoad, FifoAtThePathGivesDefaultsWithoutWaiting) {
  std::filesystem::create_directories(engine_dir());
  // Opening a FIFO for reading normally blocks until a writer appears, and this test has none, so
  // a plain open would hang. The assertion matters because a FIFO that failed to appear would give
  // the defaults too, as a missing file.
  ASSERT_EQ(::mkfifo(engine_file().c_str(), 0600), 0);
  EXPECT_EQ(load_engine_config(), EngineConfig{});
}

// /dev/zero delivers bytes without end, so reading until end of file would not finish.
TEST_F(EngineConfigLoad, LinkToADeviceGivesDefaults) {
  std::filesystem::create_directories(engine_dir());
  std::filesystem::create_symlink("/dev/zero", engine_file());
  EXPECT_EQ(load_engine_config(), EngineConfig{});
}

// What counts is the kind of file the link leads to, not that the path itself is a link.
TEST_F(EngineConfigLoad, LinkToARegularFileIsFollowed) {
  write_engine_file(FULL);
  // The real file is moved aside first, leaving engine.json free to become a link to it.
  const auto link = engine_dir() / "link.json";
  std::filesystem::rename(engine_file(), link);
  std::filesystem::create_symlink(link, engine_file());
  EXPECT_EQ(load_engine_config(), full_record());
}

// Up to 1 MiB is read; beyond it the file is unusable, even when well formed.
TEST_F(EngineConfigLoad, FileSizeIsCapped) {
  // 1 << 20 is 1,048,576 bytes, the largest size still accepted.
  const std::size_t cap = std::size_t{1} << 20;
  const std::string full(FULL);
  // Padding with cap - full.size() blanks makes the file exactly cap bytes long. Trailing blanks
  // are legal, so the contents stay valid at any length.
  write_engine_file(full + std::string(cap - full.size(), ' '));
  EXPECT_EQ(load_engine_config(), full_record());
  // One more blank gives 1,048,577 bytes. The text is still well formed, so size alone decides the
  // different result.
  write_engine_file(full + std::string(cap - full.size() + 1, ' '));
  EXPECT_EQ(load_engine_config(), EngineConfig{});
}

TEST_F(EngineConfigLoad, HugeFileGivesDefaults) {
  write_engine_file(FULL);
  // Grows the file to 104,857,600 bytes, a hundred times the cap. The added part reads as zero
  // bytes and, where the file system supports holes, takes hardly any disk space.
  std::filesystem::resize_file(engine_file(), std::uintmax_t{100} << 20);  // sparse
  EXPECT_EQ(load_engine_config(), EngineConfig{});
}

// Two loads in one process around a removal: a record remembered from the first call would make
// the second one fail.
TEST_F(EngineConfigLoad, ChangesShowOnTheNextLoad) {
  write_engine_file(FULL);
  EXPECT_EQ(load_engine_config(), full_record());
  std::filesystem::remove(engine_file());
  EXPECT_EQ(load_engine_config(), EngineConfig{});
}

}  // namespace
}  // namespace kalmora
