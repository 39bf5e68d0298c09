/*
 * Checks how the system's version and locale are worked out. os_release_version reads the first
 * file that exists, then asks the release command, and settles for "Unknown" when neither gives a
 * version. The command is passed in as a function, so most cases need no real program; one test
 * runs run_lsb_release with a PATH that cannot find it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "plugins/os.h"

namespace kalmora::shell {
namespace {

const std::string kDir = std::string(KALMORA_FIXTURES) + "/os-release/";

// The answer is captured by value, so the returned function stays valid after the argument is
// gone.
ReleaseCommand answering(std::optional<std::string> out) {
  return [out] { return out; };
}

struct ReleaseCase {
  const char* file;
  std::optional<std::string> command_output;
  const char* version;
};

TEST(OsRelease, VersionFromFileThenCommandThenUnknown) {
  const ReleaseCase cases[] = {
      {"debian-12", std::nullopt, "12"},
      {"fedora-39-unquoted", std::nullopt, "39"},
      {"single-quoted", std::nullopt, "4.2"},
      {"comments-and-escapes", std::nullopt, "7.1"},
      // No VERSION_ID: the number in PRETTY_NAME.
      {"pretty-name-only", std::nullopt, "22.04.3"},
      // No number anywhere in the file: the command answers.
      {"debian-sid", "n/a\n", "Unknown"},
      {"debian-sid", "testing\n", "testing"},
      {"empty-version-id", std::nullopt, "Unknown"},
      {"empty-version-id", "  \n", "Unknown"},
      // The file wins over the command.
      {"debian-12", "11\n", "12"},
      // No file at all.
      {"no-such-file", "13\n", "13"},
      {"no-such-file", std::nullopt, "Unknown"},
  };
  // The command's output is trimmed before use: "testing\n" gives "testing", while "  \n" and
  // "n/a\n" count as no answer and end in "Unknown".
  for (const auto& c : cases) {
    EXPECT_EQ(os_release_version({kDir + c.file}, answering(c.command_output)), c.version)
        << c.file << " / " << c.command_output.value_or("(no command)");
  }
}

// A null command is allowed here and counts as having no answer.
TEST(OsRelease, OnlyTheFirstFilePresentCounts) {
  EXPECT_EQ(os_release_version({kDir + "missing", kDir + "debian-12"}, nullptr), "12");
  // The system's own file lacks a version: the fallback file is not consulted.
  EXPECT_EQ(os_release_version({kDir + "debian-sid", kDir + "debian-12"}, nullptr), "Unknown");
}

TEST(OsRelease, ParsesQuotingAndEscapes) {
  auto fields =
      parse_os_release("A=bare\nB=\"two words\"\nC='it''s'\nD=\"q\\\"x\\\\\"\n#E=no\nbroken\n");
  EXPECT_EQ(fields["A"], "bare");
  EXPECT_EQ(fields["B"], "two words");
  EXPECT_EQ(fields["C"], "it");
  EXPECT_EQ(fields["D"], "q\"x\\");
  // Absence is checked with count() because fields[...] would insert the key it looks for.
  EXPECT_EQ(fields.count("#E"), 0u);
  EXPECT_EQ(fields.count("broken"), 0u);
}

TEST(OsRelease, MissingReleaseCommandGivesNothing) {
  const char* old = getenv("PATH");
  // PATH is copied first, since the setenv below may invalidate the pointer from getenv.
  std::string saved = old ? old : "";
  setenv("PATH", "/nonexistent", 1);
  auto out = run_lsb_release();
  setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(out.has_value());
  EXPECT_EQ(
      os_release_version({kDir + "no-such-file"}, [] { return std::optional<std::string>(); }),
      "Unknown");
}

// The encoding or modifier is dropped and the underscore becomes a hyphen: en_US.UTF-8 gives
// en-US. C and POSIX name no language, so they give no tag, and C.UTF-8 is treated like plain C.
TEST(OsLocale, PosixNamesBecomeLanguageTags) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"en_US.UTF-8", "en-US"}, {"de_DE@euro", "de-DE"}, {"fr", "fr"},
      {"pt_BR", "pt-BR"},       {"C", std::nullopt},     {"C.UTF-8", std::nullopt},
      {"POSIX", std::nullopt},  {"", std::nullopt},
  };
  for (const auto& [posix, tag] : cases) EXPECT_EQ(bcp47_locale(posix), tag) << posix;
}

}  // namespace
}  // namespace kalmora::shell
