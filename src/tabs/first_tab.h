#pragma once
// The start-up task: once the chrome page has had time to define its
// callbacks, the browser's first tab opens on the terms page.

#include <chrono>

#include "app/app.h"

namespace kalmora {

inline constexpr std::chrono::milliseconds STARTUP_TAB_DELAY{300};
inline constexpr const char* FIRST_TAB_ADDRESS = "kalmora://eula";

// Waits until STARTUP_TAB_DELAY after `spawned`, then opens the first tab.
// A failure is dropped: the next tab the user opens is the browser's first.
void open_first_tab(shell::AppHandle app, std::chrono::steady_clock::time_point spawned);

// Starts open_first_tab on the task runtime and lets it go.
void spawn_startup_task(const shell::AppHandle& app);

}  // namespace kalmora
