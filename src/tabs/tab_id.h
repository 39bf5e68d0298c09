#pragma once
// Which window labels are tab windows: "tab-" and a decimal number. Commands
// that take a tab id from a page act on such windows only, never on the main
// window or any other.

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kalmora {

inline bool is_tab_id(std::string_view id) {
  constexpr std::string_view prefix = "tab-";
  if (!id.starts_with(prefix) || id.size() == prefix.size()) return false;
  id.remove_prefix(prefix.size());
  return std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace kalmora
