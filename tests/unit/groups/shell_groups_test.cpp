#include "groups/shell_groups.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "app/app.h"
#include "app/context.h"
#include "bridge/authority.h"
#include "groups/unsupported_groups.h"
#include "startup/app_main.h"
#include "unit/program/program_commands.h"

namespace kalmora::shell {
namespace {

TEST(UnsupportedGroups, EveryListedCommandIsGrantedAndRejectedByName) {
  auto authority = kalmora::testing::program_capability();
  AppHandle app(nullptr);
  for (auto& group : unsupported_groups()) {
    const auto& row =
        *std::find_if(unsupported_group_table().begin(), unsupported_group_table().end(),
                      [&](const UnsupportedGroupRow& r) { return r.group == group->group(); });
    for (auto command : row.commands) {
      std::string full = "plugin:" + group->group() + "|" + std::string(command);
      EXPECT_TRUE(authority.is_granted(full)) << full;
      std::string text;
      Invocation inv;
      inv.responder = Responder([&](bool ok, std::string t) {
        EXPECT_FALSE(ok);
        text = std::move(t);
      });
      ASSERT_TRUE(group->handle(app, std::string(command), inv)) << full;
      EXPECT_EQ(text, nlohmann::json(full + " is not supported by this shell").dump());
    }
    Invocation inv;
    EXPECT_FALSE(group->handle(app, "no_such_command", inv));
  }
}

TEST(ShellGroups, EveryGrantedPrefixHasOneOwner) {
  auto groups = shell_command_groups();
  for (auto& plugin : kalmora::app_plugins()) groups.push_back(std::move(plugin));
  std::multiset<std::string> owners;
  for (const auto& g : groups) owners.insert(g->group());
  for (const auto& command : kalmora::testing::program_capability().granted_commands()) {
    std::string group = command.substr(7, command.find('|') - 7);
    EXPECT_EQ(owners.count(group), 1u) << command;
  }
  auto plugins = kalmora::app_plugins();
  ASSERT_EQ(plugins.size(), 3u);
  EXPECT_EQ(plugins[0]->group(), "dialog");
  EXPECT_EQ(plugins[1]->group(), "shell");
  EXPECT_EQ(plugins[2]->group(), "os");
}

// Every "plugin:" command the page API scripts can send: the names they
// write out whole, and the first name of each row of their addMethods tables.
std::set<std::string> page_api_commands() {
  std::set<std::string> out;
  const std::regex whole(R"re("plugin:([a-z_]+)\|([a-z_]+)")re");
  const std::regex table(R"re(addMethods\(\s*[^,()]+,\s*"([a-z_]+)",\s*\[)re");
  for (const std::string& script : bundled_page_api_scripts()) {
    for (std::sregex_iterator m(script.begin(), script.end(), whole), end; m != end; ++m)
      out.insert(page_command_name((*m)[1].str(), (*m)[2].str()));
    for (std::sregex_iterator m(script.begin(), script.end(), table), end; m != end; ++m) {
      const std::string group = (*m)[1].str();
      // From the table's "[" on: a row opens at depth 2, its command first.
      int depth = 0;
      for (std::size_t i = m->position(0) + m->length(0) - 1; i < script.size(); ++i) {
        char c = script[i];
        if (c == ']' && --depth == 0) break;
        if (c != '[') continue;
        if (++depth != 2) continue;
        std::size_t open = script.find_first_not_of(" \n", i + 1);
        if (open == std::string::npos || script[open] != '"') continue;
        std::size_t close = script.find('"', open + 1);
        out.insert(page_command_name(group, script.substr(open + 1, close - open - 1)));
      }
    }
  }
  return out;
}

// The command lists of the page API scripts hold the pages' method names and
// argument names as well, so they stay written out in the scripts; this keeps
// their names in step with what the groups declare.
TEST(PageApi, SendsOnlyDeclaredCommandsAndReachesEveryGrantedOne) {
  const std::set<std::string> sent = page_api_commands();
  ASSERT_GT(sent.size(), 100u);  // the tables were found

  std::set<std::string> declared;
  std::set<std::string> granted;
  for (const auto& group : kalmora::testing::program_page_commands()) {
    for (const auto& command : group.commands) {
      declared.insert(page_command_name(group.group, command.name));
      if (command.grant == Grant::yes) granted.insert(page_command_name(group.group, command.name));
    }
  }
  // The page API offers running programs; this shell has no such commands,
  // so pages meet the refusal.
  const std::set<std::string> offered_but_absent = {"plugin:shell|execute", "plugin:shell|kill",
                                                    "plugin:shell|spawn",
                                                    "plugin:shell|stdin_write"};
  for (const auto& command : sent)
    EXPECT_TRUE(declared.count(command) || offered_but_absent.count(command))
        << command << " is sent by the page API but no group declares it";
  for (const auto& command : offered_but_absent) EXPECT_FALSE(declared.count(command)) << command;

  // Pages read these facts from the page global rather than by command.
  const std::set<std::string> read_from_global = {"plugin:os|arch",     "plugin:os|exe_extension",
                                                  "plugin:os|family",   "plugin:os|os_type",
                                                  "plugin:os|platform", "plugin:os|version"};
  for (const auto& command : granted)
    EXPECT_TRUE(sent.count(command) || read_from_global.count(command))
        << command << " is granted but the page API never sends it";
}

}  // namespace
}  // namespace kalmora::shell
