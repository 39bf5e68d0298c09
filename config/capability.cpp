/*
 * Builds the command authority from a fixed list of command names. One function walks the list and
 * files the same grant under each name, then hands the finished table over together with an empty
 * second table. The list is the only input, so a command is opened to pages by adding its name and
 * closed by deleting it. Nothing is kept between calls: each call builds a fresh table from the
 * constant list.
 */
#include "config/capability.h"

#include <array>
#include <string_view>

namespace kalmora {
namespace {

// The commands that browser-capability grants, grouped by their prefix.
constexpr std::array<std::string_view, 122> kBrowserCapabilityCommands = {
    // plugin:app (8)
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|runtime_version",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    // plugin:dialog (3)
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    // plugin:event (4)
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // plugin:image (5)
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    // plugin:menu (22)
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    // plugin:os (7)
    "plugin:os|arch",
    "plugin:os|exe_extension",
    "plugin:os|family",
    "plugin:os|locale",
    "plugin:os|os_type",
    "plugin:os|platform",
    "plugin:os|version",
    // plugin:path (8)
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    // plugin:resources (1)
    "plugin:resources|close",
    // plugin:shell (1)
    "plugin:shell|open",
    // plugin:tray (12)
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    // plugin:webview (10)
    "plugin:webview|create_webview",
    "plugin:webview|create_webview_window",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|print",
    "plugin:webview|set_webview_position",
    "plugin:webview|set_webview_size",
    "plugin:webview|webview_close",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // plugin:window (41)
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|center",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|hide",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|maximize",
    "plugin:window|minimize",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|set_focus",
    "plugin:window|set_fullscreen",
    "plugin:window|set_size",
    "plugin:window|set_title",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:window|toggle_maximize",
    "plugin:window|unmaximize",
};

}  // namespace

// The array's size is written out as 122, the sum of the group counts noted in the list, and has
// to change together with the entries. One entry too many fails to compile, but one too few does
// compile: the last element is then an empty name, and the loop below would file a grant under it.
// Taking out one of the three dialog commands therefore means 121 for the array, and 2 in that
// group's note.
shell::CommandAuthority browser_capability() {
  // The first list names windows and the second web views, so swapping them would still compile
  // but grant to the wrong labels. The value is built once because it is the same for every
  // command.
  const shell::CommandGrant grant{{"main"}, {"shell", "tab-*"}};
  shell::GrantTable granted;
  // Indexing creates the entry on first use, and push_back then copies the grant into it. The
  // names in the list are all different, so each ends with exactly one grant; a repeated name
  // would gain a second copy instead of replacing the first.
  for (std::string_view command : kBrowserCapabilityCommands)
    granted[std::string(command)].push_back(grant);
  // The grants go first and the denials second. Both have the same type, so the compiler would not
  // notice them exchanged. The table is moved, so `granted` must not be used after this line.
  return shell::CommandAuthority(std::move(granted), shell::GrantTable{}, /*app_acl=*/false);
}

}  // namespace kalmora
