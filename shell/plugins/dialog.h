#pragma once
// "plugin:dialog": native message dialogs and file choosers. Every dialog is
// shown without blocking the event loop; the call is answered when the user
// closes it.

#include "app/plugin.h"

namespace kalmora::shell {

class DialogPlugin : public Plugin {
 public:
  std::string group() const override { return "dialog"; }
  std::vector<PageCommand> commands() const override;
  bool handle(const AppHandle& app, const std::string& command, Invocation& inv) override;
};

}  // namespace kalmora::shell
