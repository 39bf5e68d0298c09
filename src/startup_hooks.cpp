#include "src/startup_hooks.h"

#include "src/first_tab.h"
#include "src/tab_geometry.h"

namespace kalmora {

// The tab windows are destroyed with the main window (they are built to be),
// which ends the program.
void register_main_window_handlers(const shell::AppHandle& app) {
  app.on_window_event(MAIN_WINDOW_LABEL,
                      [app](const shell::WindowEvent& event) { relayout_active_tab(app, event); });
}

void spawn_startup_task(const shell::AppHandle& app) { spawn_first_tab_task(app); }

}  // namespace kalmora
