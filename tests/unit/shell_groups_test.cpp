/*
 * Checks that granted commands and the groups that handle them agree. The table of unsupported
 * groups is compared with the browser capability in both directions, and its groups must answer
 * each listed command with a named error. The last test joins the shell's own groups with the
 * plugins and requires one owner per granted command.
 */
#include "shell/shell_groups.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/capability.h"
#include "shell/app.h"
#include "shell/authority.h"
#include "shell/groups/unsupported_groups.h"
#include "src/app_plugins.h"

namespace kalmora::shell {
namespace {

TEST(UnsupportedGroups, EveryListedCommandIsGrantedAndRejectedByName) {
  auto authority = kalmora::browser_capability();
  AppHandle app(nullptr);
  for (auto& group : unsupported_groups()) {
    // The row is looked up by the group's own name, so each group from unsupported_groups() needs
    // a row of that name.
    const auto& row =
        *std::find_if(unsupported_group_table().begin(), unsupported_group_table().end(),
                      [&](const UnsupportedGroupRow& r) { return r.group == group->group(); });
    for (auto command : row.commands) {
      std::string full = "plugin:" + group->group() + "|" + std::string(command);
      EXPECT_TRUE(authority.is_granted(full)) << full;
      // Stays empty if the responder never runs, so the comparison below also catches a missing
      // reply.
      std::string text;
      Invocation inv;
      inv.responder = Responder([&](bool ok, std::string t) {
        EXPECT_FALSE(ok);
        text = std::move(t);
      });
      // True means the group recognised the command, even though its answer is an error. An
      // unknown name returns false instead.
      ASSERT_TRUE(group->handle(app, std::string(command), inv)) << full;
      EXPECT_EQ(text, nlohmann::json(full + " is not supported by this shell").dump());
    }
    Invocation inv;
    EXPECT_FALSE(group->handle(app, "no_such_command", inv));
  }
}

TEST(UnsupportedGroups, CoverEveryGrantedCommandOfTheirGroups) {
  std::set<std::string> listed;
  for (const auto& row : unsupported_group_table())
    for (auto command : row.commands)
      listed.insert("plugin:" + std::string(row.group) + "|" + std::string(command));
  for (const auto& command : kalmora::browser_capability().granted_commands()) {
    for (const auto& row : unsupported_group_table()) {
      // rfind from position 0 is a starts-with test. The closing "|" keeps a group from matching
      // another whose name merely begins the same way.
      if (command.rfind("plugin:" + std::string(row.group) + "|", 0) == 0) {
        EXPECT_TRUE(listed.count(command)) << command;
      }
    }
  }
}

TEST(ShellGroups, EveryGrantedPrefixHasOneOwner) {
  auto groups = shell_command_groups();
  for (auto& plugin : kalmora::app_plugins()) groups.push_back(std::move(plugin));
  // A multiset keeps repeats, so two groups with the same name count as 2 and a group nobody
  // handles as 0.
  std::multiset<std::string> owners;
  for (const auto& g : groups) owners.insert(g->group());
  for (const auto& command : kalmora::browser_capability().granted_commands()) {
    // 7 is the length of "plugin:". In plugin:shell|open the bar is at index 12, so 5 characters
    // are taken: shell.
    std::string group = command.substr(7, command.find('|') - 7);
    EXPECT_EQ(owners.count(group), 1u) << command;
  }
  // A fresh list is needed because the plugins above were moved into groups. Their order is part
  // of what is checked.
  auto plugins = kalmora::app_plugins();
  ASSERT_EQ(plugins.size(), 3u);
  EXPECT_EQ(plugins[0]->group(), "dialog");
  EXPECT_EQ(plugins[1]->group(), "shell");
  EXPECT_EQ(plugins[2]->group(), "os");
}

}  // namespace
}  // namespace kalmora::shell
