/*
 * Turns a static table of group and command names into plugins whose listed commands do nothing
 * but reject. unsupported_groups() makes one plugin per row; commands() grants what the row lists,
 * and handle() rejects exactly those same names, so the two cannot drift apart. Supporting text
 * for a further command needs only its name in the row.
 */
#include "groups/unsupported_groups.h"

#include <algorithm>

namespace kalmora::shell {

const std::vector<UnsupportedGroupRow>& unsupported_group_table() {
  // Built on first use and kept until exit. Each UnsupportedGroup holds a reference to its row, so
  // the rows must not move or go away while a group lives.
  static const std::vector<UnsupportedGroupRow> table = {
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
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"create_webview", "create_webview_window", "get_all_webviews", "internal_toggle_devtools",
        "print", "set_webview_position", "set_webview_size", "webview_close", "webview_position",
        "webview_size"}},
  };
  return table;
}

std::string unsupported_text(std::string_view group, std::string_view command) {
  return page_command_name(group, command) + " is not supported by this shell";
}

std::vector<PageCommand> UnsupportedGroup::commands() const {
  std::vector<PageCommand> out;
  for (auto command : row_.commands) out.push_back({std::string(command), Grant::yes});
  return out;
}

bool UnsupportedGroup::handle(const AppHandle&, const std::string& command, Invocation& inv) {
  // A name outside the row returns false and leaves the invocation unanswered. For "new" in the
  // "tray" row the rejection reads "plugin:tray|new is not supported by this shell".
  if (std::find(row_.commands.begin(), row_.commands.end(), command) == row_.commands.end())
    return false;
  inv.responder.reject_text(unsupported_text(row_.group, command));
  return true;
}

std::vector<std::unique_ptr<Plugin>> unsupported_groups() {
  std::vector<std::unique_ptr<Plugin>> out;
  for (const auto& row : unsupported_group_table())
    out.push_back(std::make_unique<UnsupportedGroup>(row));
  return out;
}

}  // namespace kalmora::shell
