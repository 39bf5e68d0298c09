#pragma once

#include <memory>
#include <vector>

#include "app/app.h"
#include "app/plugin.h"

namespace kalmora {

// The three plugins of the program, in their order: native dialogs, opening
// links with the desktop's handlers, operating-system information.
std::vector<std::unique_ptr<shell::Plugin>> app_plugins();

// Everything of start-up up to the event loop: logging, the builder, the
// context thread and the build. A build error ends the process.
shell::App build_application();

// The program's main routine: logging, the shell with its plugins, the state,
// the command handler and the setup hook, the context built on its own
// thread, then the event loop. Never returns.
[[noreturn]] void app_main();

}  // namespace kalmora
