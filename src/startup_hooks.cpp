#include "src/startup_hooks.h"

#include "src/first_tab.h"
#include "src/tab_geometry.h"

namespace kalmora {
namespace {

// The tab windows are top-level windows of their own: without this, closing
// the main window would leave them open and the program running.
void destroy_other_windows(const shell::AppHandle& app) {
  for (const std::string& label : app.window_labels())
    if (label != MAIN_WINDOW_LABEL)
      if (auto window = app.get_window(label)) window->destroy();
}

}  // namespace

void register_main_window_handlers(const shell::AppHandle& app) {
  app.on_window_event(MAIN_WINDOW_LABEL, [app](const shell::WindowEvent& event) {
    if (event.kind == shell::WindowEvent::Kind::Destroyed)
      destroy_other_windows(app);
    else
      relayout_active_tab(app, event);
  });
}

void spawn_startup_task(const shell::AppHandle& app) { spawn_first_tab_task(app); }

}  // namespace kalmora
