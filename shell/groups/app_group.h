#pragma once
// "plugin:app": facts about the application (name, version, identifier, the
// web engine's version) and the app-event listener calls.

#include "app/plugin.h"

namespace kalmora::shell {

class AppGroup : public Plugin {
 public:
  std::string group() const override { return "app"; }
  std::vector<PageCommand> commands() const override;
  bool handle(const AppHandle& app, const std::string& command, Invocation& inv) override;
};

}  // namespace kalmora::shell
