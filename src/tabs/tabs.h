#pragma once
// Creating, activating and closing tabs, and telling the chrome page about it
// through two guarded callbacks in the main window.

#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/result.h"
#include "commands/command.h"
#include "state/app_state.h"
#include "state/lock_order.h"
#include "state/records.h"

namespace kalmora {

inline constexpr const char* TAB_LABEL_PREFIX = "tab-";
inline constexpr const char* NEW_TAB_ADDRESS = "kalmora://newtab";
inline constexpr const char* NEW_TAB_TITLE = "New Tab";
inline constexpr const char* TAB_CREATE_FAILED = "Tab create failed: ";

// The activation callback with the tab in record form.
std::string tab_switched_script(const TabInfo& tab);
// The list callback with {"active": id or null, "tabs": [map form...]}.
std::string tabs_updated_script(const std::vector<TabInfo>& tabs,
                                const std::optional<std::string>& active);

// Each of these takes the state's locks itself: call it holding none of them.

// A new tab on `url` (as given, or the new-tab page), built hidden, recorded,
// then activated.
shell::Result<TabInfo> open_tab(const shell::AppHandle& app, AppState& state,
                                std::optional<std::string> url, std::optional<bool> incognito)
    KALMORA_EXCLUDES(state.tab_counter, state.tabs, state.active_tab);
// Shows the tab's window at the current placement, hides every other one and
// records the id as active, whether or not a tab has it.
void activate_tab(const shell::AppHandle& app, AppState& state, const std::string& id)
    KALMORA_EXCLUDES(state.tabs, state.active_tab);
void notify_tabs_updated(const shell::AppHandle& app, AppState& state)
    KALMORA_EXCLUDES(state.tabs, state.active_tab);
// Destroys the tab's window and drops its record; activates the last tab when
// the active one went, opens a new tab when none is left.
shell::Status close_tab(const shell::AppHandle& app, AppState& state, const std::string& id)
    KALMORA_EXCLUDES(state.tab_counter, state.tabs, state.active_tab);

// Serialises the rebuild of one tab's window by a navigation with any other
// navigation or close of that tab. Taken by tasks only, before any AppState
// lock, and never by the main thread, so it may be held across main-thread
// waits.
RankedLock lock_tab_rebuild(const std::string& id);

// Held by an activation while it shows and hides the tab windows and records
// the active id, and by a navigation from its check of the active id to its
// build request, so a rebuilt window never comes up visible for a tab that
// has just been switched away from. Tasks only, never the main thread; taken
// after a tab's rebuild lock and before any AppState lock.
RankedLock lock_tab_visibility();

CommandResult create_tab_command(const CommandCall& call);
CommandResult switch_tab_command(const CommandCall& call);
CommandResult close_tab_command(const CommandCall& call);

}  // namespace kalmora
