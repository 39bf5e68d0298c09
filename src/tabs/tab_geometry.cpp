#include "tabs/tab_geometry.h"

#include <algorithm>

#include "pages/palette.h"
#include "state/app_state.h"
#include "tabs/navigation.h"
#include "tabs/tab_id.h"

namespace kalmora {

TabPlacement tab_placement(const Viewport& v) {
  return {{v.x, v.y + TAB_STRIP_HEIGHT},
          {v.width, std::max(v.height - TAB_STRIP_HEIGHT, MIN_TAB_HEIGHT)}};
}

Viewport viewport_from(const shell::Result<shell::PhysicalPosition>& position,
                       const shell::Result<shell::PhysicalSize>& size,
                       const shell::Result<double>& scale) {
  const shell::PhysicalPosition p = position ? position.value() : FALLBACK_POSITION;
  const shell::PhysicalSize s = size ? size.value() : FALLBACK_SIZE;
  const double k = scale ? scale.value() : FALLBACK_SCALE;
  return {double(p.x) / k, double(p.y) / k, double(s.width) / k, double(s.height) / k};
}

Viewport tab_viewport(const shell::AppHandle& app) {
  auto main = app.get_window(MAIN_WINDOW_LABEL);
  if (!main) return FALLBACK_VIEWPORT;
  // Three queries in this order, each on its own.
  auto position = main->outer_position();
  auto size = main->inner_size();
  auto scale = main->scale_factor();
  return viewport_from(position, size, scale);
}

shell::WindowSettings tab_window_settings(const std::string& label, const PageTarget& page,
                                          bool visible, const TabPlacement& placement) {
  shell::WindowSettings s;
  s.label = label;
  s.page = page.kind == PageTarget::Kind::BuiltIn ? shell::WebviewPage::app(page.value)
                                                  : shell::WebviewPage::external(page.value);
  s.title = TAB_WINDOW_TITLE;
  s.inner_size = placement.size;
  s.position = placement.position;
  s.visible = visible;
  s.decorations = false;
  s.skip_taskbar = true;
  s.transient_for = MAIN_WINDOW_LABEL;
  // Built-in pages are one origin and one trust level; the chrome keeps a
  // process of its own, so a busy page never freezes the band.
  s.shared_process = page.kind == PageTarget::Kind::BuiltIn;
  // Built-in pages are plain documents and canvases: drawn without GPU
  // layers, each costs a few MiB instead of tens. Outside sites keep them.
  s.composited = page.kind != PageTarget::Kind::BuiltIn;
  // Closing the main window ends the program, tabs still being built too.
  s.destroy_with_parent = true;
  // The window manager would otherwise push a tab window that reaches past a
  // screen edge back inside, over the chrome band.
  s.keep_placement = true;
  s.background = PAGE_BACKGROUND;
  return s;
}

shell::Result<shell::Window> build_tab_window(const shell::AppHandle& app, const std::string& label,
                                              const PageTarget& page, bool visible) {
  const TabPlacement placement = tab_placement(tab_viewport(app));
  shell::WindowSettings settings = tab_window_settings(label, page, visible, placement);
  // A built-in page that sends itself to the web is followed there in a
  // window of its own.
  settings.on_leave_app_origin = page_departure_handler(app, label);
  auto built = app.build_window(std::move(settings));
  if (built)
    app.on_window_event(label, [app](const shell::WindowEvent& event) {
      // The window manager gives back the place the tab had before; the main
      // window may have moved since.
      if (event.kind == shell::WindowEvent::Kind::LeftFullscreen) place_active_tab(app);
    });
  return built;
}

void relayout_active_tab(const shell::AppHandle& app, const shell::WindowEvent& event) {
  using Kind = shell::WindowEvent::Kind;
  if (event.kind != Kind::Moved && event.kind != Kind::Resized) return;
  place_active_tab(app);
}

void place_active_tab(const shell::AppHandle& app) {
  AppState& state = app_state_accessor(app);
  const TabPlacement placement = tab_placement(tab_viewport(app));
  const std::optional<std::string> active = state.active_tab.copy();
  if (!active || !is_tab_id(*active)) return;
  auto window = app.get_window(*active);
  if (!window) return;
  window->set_position(placement.position);
  window->set_size(placement.size);
}

}  // namespace kalmora
