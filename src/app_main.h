#pragma once

#include "shell/app.h"

namespace kalmora {

// Everything of start-up up to the event loop: logging, the builder, the
// context thread and the build. A build error ends the process.
shell::App build_application();

// The program's main routine: logging, the shell with its plugins, the state,
// the command handler and the setup hook, the context built on its own
// thread, then the event loop. Never returns.
[[noreturn]] void app_main();

}  // namespace kalmora
