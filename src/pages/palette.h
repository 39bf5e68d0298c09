#pragma once
// The built-in pages' palette, where the backend needs it: what a window
// shows before its page has painted.

#include "window/window.h"

namespace kalmora {

// The pages' background, --bg.
inline constexpr shell::RgbColour PAGE_BACKGROUND{0x0a, 0x0f, 0x1c};

}  // namespace kalmora
