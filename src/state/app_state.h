#pragma once
// The one process-wide state of the browser core. Each member has a lock of
// its own. Where two are held together the order is: tab_counter before
// tabs, tabs before active_tab (declared here for clang, ranked in
// lock_order.h for the check at run time). No task holds tabs, active_tab,
// bookmarks or history while it waits for the main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "state/locked.h"
#include "state/records.h"

namespace kalmora {

struct AppState {
  Locked<std::uint32_t> tab_counter{0, LockRank::tab_counter};
  Locked<std::vector<TabInfo>> tabs KALMORA_ACQUIRED_AFTER(tab_counter){{}, LockRank::tabs};
  Locked<std::optional<std::string>> active_tab KALMORA_ACQUIRED_AFTER(tabs){std::nullopt,
                                                                             LockRank::active_tab};
  Locked<std::vector<Bookmark>> bookmarks;
  Locked<std::vector<HistoryEntry>> history;
};

// The registered AppState; valid for the rest of the process.
inline AppState& app_state_accessor(const shell::AppHandle& app) { return app.state<AppState>(); }

}  // namespace kalmora
