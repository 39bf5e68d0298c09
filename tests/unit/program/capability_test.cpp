/*
 * Compares the grants built from the program's command declarations with a table written out by
 * hand. program_page_commands() collects the declarations, browser_capability() turns them into an
 * authority, and its grant table is checked against the expected one in both directions. Two
 * smaller tests cover what the table cannot show: that a command declared as not grantable is left
 * out, and that no group or command is declared twice.
 */
#include "program/capability.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "unit/program/program_commands.h"

namespace kalmora {
namespace {

// The commands the program's pages may call, written out by group: the
// grant table the groups' declarations must build, row for row.
const std::map<std::string, std::vector<std::string>>& expected_commands() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid. A command newly made grantable needs an entry here as well as a new total in the test
  // below.
  static const std::map<std::string, std::vector<std::string>> table = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "runtime_version", "supports_multiple_windows", "version"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"os", {"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"create_webview", "create_webview_window", "get_all_webviews", "internal_toggle_devtools",
        "print", "set_webview_position", "set_webview_size", "webview_close", "webview_position",
        "webview_size"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "center",
        "close",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "hide",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "maximize",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "set_focus",
        "set_fullscreen",
        "set_size",
        "set_title",
        "show",
        "start_dragging",
        "theme",
        "title",
        "toggle_maximize",
        "unmaximize"}},
  };
  return table;
}

// Names are compared in their full form, so group "window" and command "minimize" become the key
// plugin:window|minimize.
TEST(BrowserCapability, GrantTableIsTheMainWindowAndTabPagesForEachListedCommand) {
  // Every row: the main window, or a web view "shell" or "tab-*".
  const shell::CommandGrant pages{{"main"}, {"shell", "tab-*"}};
  shell::GrantTable expected;
  for (const auto& [group, commands] : expected_commands())
    for (const auto& command : commands)
      expected[shell::page_command_name(group, command)] = {pages};
  // The map folds repeated names into one row, so a command listed twice above would leave the
  // total short. The twelve groups add up to 122, of which window has 41 and menu 22.
  ASSERT_EQ(expected.size(), 122u);

  // The authority is held in a local because built may refer to a table inside it.
  const auto authority = testing::program_capability();
  const shell::GrantTable& built = authority.grants();
  // This pass finds missing and differing rows. A missing row is reported and skipped rather than
  // ending the test, so one run lists all of them.
  for (const auto& [command, grants] : expected) {
    auto row = built.find(command);
    if (row == built.end()) {
      ADD_FAILURE() << command << " has no grant";
      continue;
    }
    EXPECT_EQ(row->second, grants) << command;
  }
  // The reverse pass finds commands granted by mistake, which the loop above cannot see because it
  // walks just the expected names.
  for (const auto& [command, grants] : built)
    EXPECT_TRUE(expected.count(command)) << command << " is granted but should not be";
}

TEST(BrowserCapability, GrantsOnlyCommandsDeclaredGrantable) {
  // A group may mix both kinds of command. Here window keeps one of its two, and dialog, with
  // nothing grantable, adds no row at all.
  const std::vector<shell::GroupCommands> declared = {
      {"window", {{"minimize", shell::Grant::yes}, {"set_position", shell::Grant::no}}},
      {"dialog", {{"confirm", shell::Grant::no}}},
  };
  EXPECT_EQ(browser_capability(declared).granted_commands(),
            std::vector<std::string>{"plugin:window|minimize"});
}

// Works on the raw declarations because a table keyed by command name would hide a repeat.
TEST(BrowserCapability, EveryGroupDeclaresEachCommandOnce) {
  std::map<std::string, int> groups;
  for (const auto& group : testing::program_page_commands()) {
    // Groups are counted across the whole list, while names starts afresh for each group: "new"
    // may appear in both menu and tray, but not twice in menu.
    ++groups[group.group];
    std::map<std::string, int> names;
    for (const auto& command : group.commands) ++names[command.name];
    for (const auto& [name, count] : names)
      EXPECT_EQ(count, 1) << shell::page_command_name(group.group, name);
  }
  for (const auto& [group, count] : groups) EXPECT_EQ(count, 1) << group;
}

}  // namespace
}  // namespace kalmora
