#pragma once
// The program's one capability, `browser-capability`: which of the shell's
// page-facing commands the main window and the tab windows may call.

#include "shell/authority.h"

namespace kalmora {

// 122 "plugin:" commands for the window "main" and the web views "shell" and
// "tab-*", local callers only; nothing denied; the program's own commands
// need no grant.
shell::CommandAuthority browser_capability();

}  // namespace kalmora
