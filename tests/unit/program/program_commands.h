#pragma once
// The page-facing commands of the program's application, declared by the
// shell's own groups and the program's plugins, and the capability built
// from them: what the program builds at start-up.

#include <utility>
#include <vector>

#include "app/app.h"
#include "program/capability.h"
#include "startup/app_main.h"

namespace kalmora::testing {

inline std::vector<shell::GroupCommands> program_page_commands() {
  shell::AppBuilder builder;
  for (auto& plugin : app_plugins()) builder.plugin(std::move(plugin));
  return builder.page_commands();
}

inline shell::CommandAuthority program_capability() {
  return browser_capability(program_page_commands());
}

}  // namespace kalmora::testing
