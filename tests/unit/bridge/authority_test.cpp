/*
 * Checks the rule that admits or refuses a page's command. A call is weighed by its origin, by the
 * labels of its webview and window, and by whether a "plugin:" name has been granted; a refusal
 * comes back as text, an admission as nothing. The glob test covers label matching by itself, and
 * the admission tests combine it with origin and grants on the program's own capability. The last
 * test pins what that capability holds.
 */
#include "bridge/authority.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "unit/program/program_commands.h"

namespace kalmora::shell {
namespace {

struct GlobCase {
  const char* pattern;
  const char* label;
  bool matches;
};

// The pattern has to cover the label from end to end, case included. A "*" may take no characters:
// "tab-*" matches "tab-" but not "tab", which lacks the dash. For "*ab" against "aab" the matcher
// must back up: the first "a" is followed by another "a", so the star has to take one character
// before "ab" fits.
TEST(AuthorityGlob, MatchesWholeLabel) {
  const GlobCase cases[] = {
      {"main", "main", true},     {"main", "main2", false},
      {"main", "mai", false},     {"main", "xmain", false},
      {"tab-*", "tab-1", true},   {"tab-*", "tab-23", true},
      {"tab-*", "tab-", true},    {"tab-*", "tab", false},
      {"tab-*", "xtab-1", false}, {"tab-*", "Tab-1", false},
      {"shell", "main", false},   {"*", "", true},
      {"*", "anything", true},    {"", "", true},
      {"", "a", false},           {"a**b", "ab", true},
      {"*-3", "tab-3", true},     {"*-3", "tab-33", false},
      {"a*b*c", "abc", true},     {"a*b*c", "axxbyyc", true},
      {"a*b*c", "acb", false},    {"*ab", "aab", true},
      {"*ab*", "xaxbab", true},   {"?", "a", false},  // only "*" is special
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glob_match(c.pattern, c.label), c.matches)
        << "pattern '" << c.pattern << "' label '" << c.label << "'";
  }
}

constexpr const char* kLocal = "kalmora-app://localhost";
constexpr const char* kRemote = "https://example.com";

struct AdmissionCase {
  const char* command;
  const char* webview;
  const char* window;
  const char* origin;
  bool admitted;
};

TEST(AuthorityCheck, AdmissionDecisions) {
  const AdmissionCase cases[] = {
      // chrome page on the main window
      {"plugin:window|minimize", "main", "main", kLocal, true},
      {"plugin:window|start_dragging", "main", "main", kLocal, true},
      {"plugin:window|internal_toggle_maximize", "main", "main", kLocal, true},
      {"plugin:window|set_position", "main", "main", kLocal, false},
      {"plugin:dialog|confirm", "main", "main", kLocal, false},
      // built-in page in a tab window, admitted through "tab-*"
      {"plugin:app|version", "tab-3", "tab-3", kLocal, true},
      {"plugin:dialog|message", "tab-3", "tab-3", kLocal, true},
      {"plugin:shell|open", "tab-3", "tab-3", kLocal, true},
      {"plugin:os|hostname", "tab-3", "tab-3", kLocal, false},
      // either label alone is enough
      {"plugin:window|minimize", "other", "main", kLocal, true},
      {"plugin:window|minimize", "tab-9", "other", kLocal, true},
      {"plugin:window|minimize", "shell", "other", kLocal, true},
      // labels the capability does not cover
      {"plugin:app|version", "other", "other", kLocal, false},
      {"plugin:app|version", "tab", "tab", kLocal, false},
      // the program's own commands need no grant from local callers
      {"get_tabs", "main", "main", kLocal, true},
      {"get_tabs", "other", "other", kLocal, true},
      {"no_such_command", "main", "main", kLocal, true},
      {"plugins:window|minimize", "main", "main", kLocal, true},
      // an unknown "plugin:" name is refused
      {"plugin:nothing|here", "main", "main", kLocal, false},
      // remote callers: everything is refused, even on covered labels
      {"get_tabs", "tab-3", "tab-3", kRemote, false},
      {"plugin:window|minimize", "tab-3", "tab-3", kRemote, false},
      {"plugin:app|version", "main", "main", kRemote, false},
      {"get_tabs", "main", "main", "null", false},
      {"get_tabs", "main", "main", "", false},
      // locality: same scheme and host, port free
      {"plugin:app|version", "main", "main", "kalmora-app://localhost:8080", true},
      {"get_tabs", "main", "main", "http://localhost", false},
      {"get_tabs", "main", "main", "kalmora://localhost", false},
      {"get_tabs", "main", "main", "kalmora-app://evil", false},
      {"get_tabs", "main", "main", "kalmora-app://localhost.evil.com", false},
      {"get_tabs", "main", "main", "kalmora-app://user@localhost", false},
      {"get_tabs", "main", "main", "kalmora-app://localhost@evil", false},
      {"get_tabs", "main", "main", "kalmora-app://localhost:80x", false},
      {"get_tabs", "main", "main", "kalmora-app://localhost/page", false},
      {"get_tabs", "main", "main", "kalmora-app:localhost", false},
  };
  const auto authority = kalmora::testing::program_capability();
  const AppOrigin app{"kalmora-app", "localhost"};
  for (const auto& c : cases) {
    std::optional<std::string> refusal =
        authority.check(c.command, c.webview, c.window, c.origin, app);
    if (c.admitted) {
      EXPECT_EQ(refusal, std::nullopt)
          << c.command << " from " << c.origin << " in " << c.webview << "/" << c.window;
    } else {
      // The refusal names the command but not the cause: a foreign origin, an uncovered label and
      // a missing grant read the same. An empty optional is unequal to any string, so an admission
      // fails here too.
      EXPECT_EQ(refusal, "Command " + std::string(c.command) + " not allowed by ACL")
          << c.command << " from " << c.origin << " in " << c.webview << "/" << c.window;
    }
  }
}

TEST(AuthorityCheck, LocalityFollowsTheGivenAppOrigin) {
  const auto authority = kalmora::testing::program_capability();
  const AppOrigin other{"https", "example.com"};
  // With this app origin the two callers swap places: the remote one of the table is admitted and
  // the usual local one is refused.
  EXPECT_EQ(authority.check("get_tabs", "main", "main", kRemote, other), std::nullopt);
  EXPECT_NE(authority.check("get_tabs", "main", "main", kLocal, other), std::nullopt);
}

TEST(AuthorityGrants, ExactlyTheCapabilityCommands) {
  const auto authority = kalmora::testing::program_capability();
  const std::map<std::string, int> expected = {
      {"plugin:app", 8},   {"plugin:dialog", 3}, {"plugin:event", 4},    {"plugin:image", 5},
      {"plugin:menu", 22}, {"plugin:os", 7},     {"plugin:path", 8},     {"plugin:resources", 1},
      {"plugin:shell", 1}, {"plugin:tray", 12},  {"plugin:webview", 10}, {"plugin:window", 41},
  };
  std::map<std::string, int> counts;
  const auto names = authority.granted_commands();
  for (const auto& name : names) {
    // The plugin is the text before the bar, so "plugin:app|version" adds one to "plugin:app".
    // Without the check a name lacking a bar would be counted whole, as substr() takes npos for
    // "up to the end".
    auto bar = name.find('|');
    ASSERT_NE(bar, std::string::npos) << name;
    ++counts[name.substr(0, bar)];
  }
  // The expected numbers add up to 122, so a change to the grants has to be made in both places.
  // The map comparison also fails on a plugin that isn't listed, because it would bring a key of
  // its own.
  EXPECT_EQ(names.size(), 122u);
  EXPECT_EQ(counts, expected);

  for (const char* name :
       {"plugin:window|minimize", "plugin:window|start_dragging",
        "plugin:window|internal_toggle_maximize", "plugin:app|version", "plugin:app|name",
        "plugin:dialog|message", "plugin:shell|open", "plugin:resources|close", "plugin:os|locale",
        "plugin:menu|set_as_windows_menu_for_nsapp"}) {
    EXPECT_TRUE(authority.is_granted(name)) << name;
  }
  // "get_tabs" isn't granted even though local callers may use it, because check() asks for a
  // grant only on "plugin:" names. The bare "plugin:window|" shows that a prefix of granted names
  // is no grant.
  for (const char* name : {"plugin:dialog|confirm", "plugin:dialog|ask", "plugin:os|hostname",
                           "plugin:window|set_position", "plugin:shell|execute",
                           "plugin:shell|spawn", "get_tabs", "plugin:window|"}) {
    EXPECT_FALSE(authority.is_granted(name)) << name;
  }
}

}  // namespace
}  // namespace kalmora::shell
