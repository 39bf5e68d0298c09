#include "tabs/first_tab.h"

#include "state/app_state.h"
#include "tabs/tabs.h"
#include "threads/task_runtime.h"

namespace kalmora {

void open_first_tab(shell::AppHandle app, std::chrono::steady_clock::time_point spawned) {
  // Counted from the spawn, not from when a worker picked the task up.
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - spawned);
  if (waited < STARTUP_TAB_DELAY) shell::tasks::sleep(STARTUP_TAB_DELAY - waited);
  (void)open_tab(app, app_state_accessor(app), FIRST_TAB_ADDRESS, std::nullopt);
}

void spawn_startup_task(const shell::AppHandle& app) {
  const auto spawned = std::chrono::steady_clock::now();
  shell::tasks::spawn([app, spawned] { open_first_tab(app, spawned); });
}

}  // namespace kalmora
