#pragma once
// The shell's own page-facing command groups ("plugin:window", "plugin:app",
// "plugin:event", "plugin:path", ...), built before the program's plugins.

#include <memory>
#include <vector>

#include "app/plugin.h"

namespace kalmora::shell {

std::vector<std::unique_ptr<Plugin>> shell_command_groups();

}  // namespace kalmora::shell
