#pragma once
// Navigation of the active tab: a typed address rebuilds the tab's window on
// the new page; back, forward and reload are left to its web view.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "base/result.h"
#include "commands/command.h"
#include "state/app_state.h"
#include "state/records.h"

namespace kalmora {

inline constexpr std::chrono::milliseconds NAVIGATION_REBUILD_DELAY{50};
inline constexpr std::size_t HISTORY_LIMIT = 5000;
inline constexpr std::size_t HISTORY_TRIM = 1000;
inline constexpr const char* NAVIGATION_FAILED = "Navigation failed: ";

inline constexpr const char* GO_BACK_SCRIPT = "window.history.back()";
inline constexpr const char* GO_FORWARD_SCRIPT = "window.history.forward()";
inline constexpr const char* RELOAD_SCRIPT = "window.location.reload()";

// The tab title of a normalised address: the host (and port) as typed for an
// http(s) address, the name after "kalmora://" otherwise.
std::string navigation_title(std::string_view address);

// Appends `entry`; a list that already held HISTORY_LIMIT entries loses its
// HISTORY_TRIM oldest.
void append_history(std::vector<HistoryEntry>& history, HistoryEntry entry);

// Loads `url`, as typed, into the active tab by rebuilding its window. The
// tab is checked again after the wait: a closed tab gets no window, one that
// is no longer active is rebuilt hidden.
shell::Status navigate_tab(const shell::AppHandle& app, AppState& state, const std::string& url)
    KALMORA_EXCLUDES(state.tabs, state.active_tab);

// What a tab window built now does with an address its built-in page
// leaves the application origin for (the window shell refuses the page's
// own navigation): a web address is loaded into that tab, active or not,
// with the effects of navigate_tab, in a window of its own; anything else is
// dropped, and so is a departure of a page whose window has been replaced.
// Called by build_tab_window, once a window.
std::function<void(const std::string&)> page_departure_handler(const shell::AppHandle& app,
                                                               const std::string& id);

// Runs `script` in the active tab's web view, without waiting for it.
void run_in_active_tab(const shell::AppHandle& app, AppState& state, const std::string& script)
    KALMORA_EXCLUDES(state.active_tab);

CommandResult navigate_tab_command(const CommandCall& call);
CommandResult tab_go_back_command(const CommandCall& call);
CommandResult tab_go_forward_command(const CommandCall& call);
CommandResult tab_reload_command(const CommandCall& call);

}  // namespace kalmora
