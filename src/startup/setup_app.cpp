#include "startup/setup_app.h"

#include "pages/palette.h"
#include "startup/logging.h"
#include "tabs/first_tab.h"
#include "tabs/tab_geometry.h"
#include "threads/main_thread.h"

namespace kalmora {

shell::WindowSettings main_window_settings() {
  shell::WindowSettings s;
  s.label = "main";
  s.page = shell::WebviewPage::app("shell.html");
  s.title = MAIN_WINDOW_TITLE;
  s.inner_size = MAIN_WINDOW_SIZE;
  s.min_inner_size = MAIN_WINDOW_MIN_SIZE;
  s.decorations = false;
  s.centered = true;
  s.visible = true;
  s.focused = true;
  s.background = PAGE_BACKGROUND;
  // The chrome page and nothing else: the backend's callbacks go to it.
  s.keep_page = true;
  // A band of text and buttons: no GPU layers needed, and their buffers
  // would cost more than the page itself.
  s.composited = false;
  return s;
}

shell::Status setup_app(const shell::AppHandle& app) {
  shell::main_thread::assert_current(__func__);
  auto main = app.build_window(main_window_settings());
  if (!main) return shell::Error{main.error()};
  // The tab windows are destroyed with the main window (they are built to be),
  // which ends the program.
  app.on_window_event(MAIN_WINDOW_LABEL,
                      [app](const shell::WindowEvent& event) { relayout_active_tab(app, event); });
  spawn_startup_task(app);
  log(Level::info, "kalmora_browser", "KalmoraAI v1.0.0 launched");
  return shell::ok_status();
}

}  // namespace kalmora
