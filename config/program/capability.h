#pragma once
// The program's one capability, `browser-capability`: which of the shell's
// page-facing commands the main window and the tab windows may call.

#include <vector>

#include "app/page_commands.h"
#include "bridge/authority.h"

namespace kalmora {

// Every command of `declared` that its group marks Grant::yes, for the window
// "main" and the web views "shell" and "tab-*", local callers only; nothing
// denied; the program's own commands need no grant.
shell::CommandAuthority browser_capability(const std::vector<shell::GroupCommands>& declared);

}  // namespace kalmora
