#pragma once
// "plugin:window": queries and changes of the calling page's own window. A
// call that names another window by its `label` argument is refused, so a
// page can never move, hide or close a window that is not its own.

#include "app/plugin.h"

namespace kalmora::shell {

class WindowGroup : public Plugin {
 public:
  std::string group() const override { return "window"; }
  std::vector<PageCommand> commands() const override;
  bool handle(const AppHandle& app, const std::string& command, Invocation& inv) override;
};

}  // namespace kalmora::shell
