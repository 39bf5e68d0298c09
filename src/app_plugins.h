#pragma once
// The three plugins of the program, in their order: native dialogs, opening
// links with the desktop's handlers, operating-system information.

#include <memory>
#include <vector>

#include "shell/plugin.h"

namespace kalmora {

std::vector<std::unique_ptr<shell::Plugin>> app_plugins();

}  // namespace kalmora
