#pragma once
// The display's monitors and pointer as the window commands answer them:
// monitors as {name, position, size, scaleFactor} in physical pixels.
// Main thread only.

#include <nlohmann/json.hpp>
#include <string>

#include "base/result.h"
#include "window/window.h"

namespace kalmora::shell {

nlohmann::json available_monitors();
// The primary monitor (the first one when none is marked primary), or null.
nlohmann::json primary_monitor();
// The monitor that holds the physical point, or null.
nlohmann::json monitor_from_point(double x, double y);
// The monitor that holds most of the window, or null before it is shown.
Result<nlohmann::json> current_monitor(const std::string& window_label);
// The pointer on the screen, in the window's physical pixels.
Result<PhysicalPosition> cursor_position(const std::string& window_label);

}  // namespace kalmora::shell
