/*
 * Decides whether a page may call a command, from the command's name, the labels of the calling
 * webview and window, and the caller's origin. The check first classes the origin as local or
 * remote, then looks the command up in a table of denials and a table of grants, whose entries
 * hold label patterns. A denial wins over a grant, and a command without an entry counts as not
 * granted. For local callers, commands without the "plugin:" prefix are exempt unless app_acl_ is
 * set.
 */
#include "shell/authority.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace kalmora::shell {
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

// Tells the commands of the shell and its plugins from the program's own, which carry no prefix.
constexpr std::string_view kPluginPrefix = "plugin:";

// True for an empty text, so an origin ending in a bare colon still has the right form. The
// unsigned char parameter matters because isdigit is undefined for negative values.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Reads an origin text "scheme://host[:port]". Anything not of that form
// (among it the opaque origin "null") is a remote caller.
bool is_local_caller(std::string_view origin, const AppOrigin& app) {
  auto sep = origin.find("://");
  if (sep == std::string_view::npos) return false;
  std::string_view scheme = origin.substr(0, sep);
  std::string_view rest = origin.substr(sep + 3);
  std::string_view host;
  if (!rest.empty() && rest.front() == '[') {  // IPv6 literal: its colons are not a port
    auto close = rest.find(']');
    if (close == std::string_view::npos) return false;
    // The brackets stay part of the host, so "[::1]:80" gives "[::1]", and the application's host
    // must be written the same way to match.
    host = rest.substr(0, close + 1);
    rest.remove_prefix(close + 1);
  } else {
    host = rest.substr(0, rest.find(':'));
    rest.remove_prefix(host.size());
  }
  // After the host only a colon and digits may follow, so a path such as "/x" makes the caller
  // remote. The port's value plays no part in the comparison.
  if (!rest.empty() && (rest.front() != ':' || !all_digits(rest.substr(1)))) return false;
  return scheme == app.scheme && host == app.host;
}

// An empty pattern list matches no label.
bool any_match(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return glob_match(p, label); });
}

// Every grant is local only, so a remote caller matches none.
bool grant_matches(const CommandGrant& grant, std::string_view webview_label,
                   std::string_view window_label, bool local) {
  // One matching label is enough: a grant for a window covers the webviews in it whatever their
  // own labels are.
  return local && (any_match(grant.webview_patterns, webview_label) ||
                   any_match(grant.window_patterns, window_label));
}

bool table_matches(const GrantTable& table, std::string_view command,
                   std::string_view webview_label, std::string_view window_label, bool local) {
  // A missing entry and an entry with no grants both come out as false, so in the granted table
  // silence means refusal.
  auto it = table.find(command);
  if (it == table.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const CommandGrant& g) {
    return grant_matches(g, webview_label, window_label, local);
  });
}

}  // namespace

// Case-sensitive, and the whole label must match; "*" stands for any run of characters, also an
// empty one. "tab-*" matches "tab-12" and "tab-" but not "my-tab-1".
bool glob_match(std::string_view pattern, std::string_view label) {
  // Greedy match with one backtrack point: the last "*" seen.
  std::size_t p = 0, l = 0;
  // star is the position of the last "*" in the pattern, star_l the place in the label where the
  // text after it is currently being tried.
  std::size_t star = std::string_view::npos, star_l = 0;
  while (l < label.size()) {
    // Tested before the literal comparison, so a "*" in the pattern is never taken as an ordinary
    // character.
    if (p < pattern.size() && pattern[p] == '*') {
      // The star starts out matching nothing, and matching goes on with the pattern character
      // after it.
      star = p++;
      star_l = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and the rest is tried again. With
      // "*-a" and "x-b-a", the "-" at 1 fits but "b" is not "a", so the star grows until it covers
      // "x-b" and the final "-a" fits. Earlier stars need no second try, since the last one can
      // absorb whatever they would have taken.
      p = star + 1;
      l = ++star_l;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The label is used up here, so the pattern matches only if nothing but stars was left of it.
  return p == pattern.size();
}

// app_acl extends the tables to local calls of commands without the "plugin:" prefix.
CommandAuthority::CommandAuthority(GrantTable granted, GrantTable denied, bool app_acl)
    : granted_(std::move(granted)), denied_(std::move(denied)), app_acl_(app_acl) {}

CommandAuthority CommandAuthority::browser_capability() {
  // One grant shared by every command of the list, so these labels are the only place to change
  // who may call them. "tab-*" covers labels made at run time, such as "tab-7".
  const CommandGrant grant{{"main"}, {"shell", "tab-*"}};
  GrantTable granted;
  // The array has a fixed size, so adding a command there means raising the number too, or it does
  // not compile.
  for (std::string_view command : kBrowserCapabilityCommands) {
    granted[std::string(command)].push_back(grant);
  }
  return CommandAuthority(std::move(granted), GrantTable{}, /*app_acl=*/false);
}

bool CommandAuthority::resolves(std::string_view command, std::string_view webview_label,
                                std::string_view window_label, bool local) const {
  // Denials are looked at first, so they override any grant for the same caller. A remote caller
  // matches neither table and always ends up unresolved.
  if (table_matches(denied_, command, webview_label, window_label, local)) return false;
  return table_matches(granted_, command, webview_label, window_label, local);
}

// Returns the refusal message, or nothing when the call may go ahead.
std::optional<std::string> CommandAuthority::check(std::string_view command,
                                                   std::string_view webview_label,
                                                   std::string_view window_label,
                                                   std::string_view caller_origin,
                                                   const AppOrigin& app) const {
  const bool local = is_local_caller(caller_origin, app);
  const bool resolved = resolves(command, webview_label, window_label, local);
  // With app_acl_ off, a local page may call a command without the prefix even though no grant
  // names it, while "plugin:window|close" needs a grant. A remote caller is held to the tables for
  // every command.
  const bool applies = !local || app_acl_ || command.starts_with(kPluginPrefix);
  if (applies && !resolved) return "Command " + std::string(command) + " not allowed by ACL";
  return std::nullopt;
}

// Asks only whether the command has an entry, whatever the labels or origin. The denied table is
// not consulted, so this does not replace check for an actual call.
bool CommandAuthority::is_granted(std::string_view command) const {
  return granted_.find(command) != granted_.end();
}

// Lists the keys of the granted table, each name once however many grants it has. Denials are not
// subtracted.
std::vector<std::string> CommandAuthority::granted_commands() const {
  std::vector<std::string> names;
  names.reserve(granted_.size());
  for (const auto& [name, grants] : granted_) names.push_back(name);
  return names;
}

}  // namespace kalmora::shell
