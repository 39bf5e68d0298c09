#pragma once
// The setup hook: run once on the main thread when the event loop has started.
// It builds the main window, keeps the active tab laid over it as it moves and
// resizes, and starts the task that opens the first tab.

#include "app/app.h"

namespace kalmora {

inline constexpr shell::LogicalSize MAIN_WINDOW_SIZE{1400, 900};
inline constexpr shell::LogicalSize MAIN_WINDOW_MIN_SIZE{800, 600};
inline constexpr const char* MAIN_WINDOW_TITLE = "KalmoraAI Browser — The Lumerest";

// The settings the main window is built with.
shell::WindowSettings main_window_settings();

shell::Status setup_app(const shell::AppHandle& app);

}  // namespace kalmora
