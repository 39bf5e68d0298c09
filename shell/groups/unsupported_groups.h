#pragma once
// Granted command groups whose facility this shell does not offer (menus,
// tray icons, images, native resources, extra web views): each of their
// commands is answered with a rejection that names it. They exist so that
// pages get that answer rather than a refusal, so every command they list
// is granted.

#include <memory>
#include <string_view>
#include <vector>

#include "app/plugin.h"

namespace kalmora::shell {

struct UnsupportedGroupRow {
  std::string_view group;
  std::vector<std::string_view> commands;
};

// The table behind the groups below, in group order.
const std::vector<UnsupportedGroupRow>& unsupported_group_table();

// "plugin:<group>|<command> is not supported by this shell".
std::string unsupported_text(std::string_view group, std::string_view command);

class UnsupportedGroup : public Plugin {
 public:
  explicit UnsupportedGroup(const UnsupportedGroupRow& row) : row_(row) {}
  std::string group() const override { return std::string(row_.group); }
  std::vector<PageCommand> commands() const override;
  bool handle(const AppHandle& app, const std::string& command, Invocation& inv) override;

 private:
  const UnsupportedGroupRow& row_;
};

// One group per row of the table.
std::vector<std::unique_ptr<Plugin>> unsupported_groups();

}  // namespace kalmora::shell
