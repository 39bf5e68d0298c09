#pragma once
// Where tab windows go and how they are built: every tab is a borderless
// top-level window laid over the main window below its chrome band.

#include <string>

#include "app/app.h"
#include "base/result.h"
#include "tabs/address.h"
#include "window/window.h"

namespace kalmora {

// Lengths in logical pixels.
inline constexpr double TAB_STRIP_HEIGHT = 84;
inline constexpr double MIN_TAB_HEIGHT = 100;
inline constexpr const char* TAB_WINDOW_TITLE = "KalmoraAI Tab";
inline constexpr const char* MAIN_WINDOW_LABEL = "main";

// The main window's area in logical pixels: outer position, inner size.
struct Viewport {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Viewport&) const = default;
};

// Used when there is no main window at all; not scaled.
inline constexpr Viewport FALLBACK_VIEWPORT{100, 100, 1400, 900};
// Used, each on its own, when one query of the main window fails.
inline constexpr shell::PhysicalPosition FALLBACK_POSITION{100, 100};
inline constexpr shell::PhysicalSize FALLBACK_SIZE{1400, 900};
inline constexpr double FALLBACK_SCALE = 1.0;

struct TabPlacement {
  shell::LogicalPosition position;
  shell::LogicalSize size;
};

// Below the chrome band, as wide as the main window, never lower than
// MIN_TAB_HEIGHT.
TabPlacement tab_placement(const Viewport& viewport);

// The viewport from the three answers of the main window, each falling back
// on its own.
Viewport viewport_from(const shell::Result<shell::PhysicalPosition>& position,
                       const shell::Result<shell::PhysicalSize>& size,
                       const shell::Result<double>& scale);

// The main window's viewport. Waits for the main thread when called from a
// task: hold no lock the main thread can take.
Viewport tab_viewport(const shell::AppHandle& app);

// The settings of a tab window at a placement. Tab windows stay above the
// main window (transient for it) so a click on the chrome band cannot bury
// the page.
shell::WindowSettings tab_window_settings(const std::string& label, const PageTarget& page,
                                          bool visible, const TabPlacement& placement);

// Builds a tab window at the current placement, and puts it back there when
// it leaves full screen. The handle may be dropped: the window is found again
// by its label.
shell::Result<shell::Window> build_tab_window(const shell::AppHandle& app, const std::string& label,
                                              const PageTarget& page, bool visible);

// The main window's event handler: keeps the active tab window over the main
// window when it moves or changes size.
void relayout_active_tab(const shell::AppHandle& app, const shell::WindowEvent& event);

// Puts the active tab window below the chrome band of the main window.
void place_active_tab(const shell::AppHandle& app);

}  // namespace kalmora
