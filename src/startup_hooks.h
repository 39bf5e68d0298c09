#pragma once
// What the setup hook starts besides the main window: the main window's event
// handlers and the start-up task that opens the first tab.

#include "shell/app.h"

namespace kalmora {

void register_main_window_handlers(const shell::AppHandle& app);
void spawn_startup_task(const shell::AppHandle& app);

}  // namespace kalmora
