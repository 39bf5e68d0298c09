#include "src/startup_hooks.h"

namespace kalmora {

// The tab manager registers its handlers and its first tab here.
void register_main_window_handlers(const shell::AppHandle&) {}
void spawn_startup_task(const shell::AppHandle&) {}

}  // namespace kalmora
