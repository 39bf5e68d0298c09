/*
 * Supplies an empty list of command groups, so callers get no plugins from here.
 */
#include "shell/shell_groups.h"

namespace kalmora::shell {

std::vector<std::unique_ptr<Plugin>> shell_command_groups() { return {}; }

}  // namespace kalmora::shell
