#include "tabs/tabs.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "base/json_text.h"
#include "commands/args.h"
#include "tabs/address.h"
#include "tabs/tab_geometry.h"
#include "tabs/tab_id.h"
#include "threads/main_thread.h"

namespace kalmora {
namespace {

const TabInfo* find_tab(const std::vector<TabInfo>& tabs, const std::string& id) {
  auto it = std::find_if(tabs.begin(), tabs.end(), [&](const TabInfo& t) { return t.id == id; });
  return it == tabs.end() ? nullptr : &*it;
}

enum class FollowUp { None, Switch, Create };

// Each callback tells the whole of what it is about (the active tab, the
// list), so the chrome page needs only the latest of each, and gets it also
// when it loads, or reloads, after they were sent.
const char* const TAB_SWITCHED_KEY = "onTabSwitched";
const char* const TABS_UPDATED_KEY = "onTabsUpdated";

}  // namespace

std::string tab_switched_script(const TabInfo& tab) {
  return "if(window.onTabSwitched) window.onTabSwitched(" + shell::json_text(record_json(tab)) +
         ");";
}

std::string tabs_updated_script(const std::vector<TabInfo>& tabs,
                                const std::optional<std::string>& active) {
  auto list = nlohmann::json::array();
  for (const TabInfo& tab : tabs) list.push_back(map_json(tab));
  nlohmann::json update = {{"active", active ? nlohmann::json(*active) : nlohmann::json(nullptr)},
                           {"tabs", std::move(list)}};
  return "if(window.onTabsUpdated) window.onTabsUpdated(" + shell::json_text(update) + ");";
}

shell::Result<TabInfo> open_tab(const shell::AppHandle& app, AppState& state,
                                std::optional<std::string> url, std::optional<bool> incognito) {
  TabInfo tab;
  {
    // Held across the build, so concurrent creations are numbered and
    // appended in the same order. The main thread never takes it.
    Guard counter(state.tab_counter);
    *counter += 1;
    tab.id = TAB_LABEL_PREFIX + std::to_string(*counter);
    tab.url = url ? std::move(*url) : NEW_TAB_ADDRESS;
    tab.title = NEW_TAB_TITLE;
    tab.incognito = incognito.value_or(false);
    auto built = build_tab_window(app, tab.id, resolve_page_url(tab.url), /*visible=*/false);
    if (!built) return shell::Error{TAB_CREATE_FAILED + built.error()};
    Guard(state.tabs)->push_back(tab);
  }
  activate_tab(app, state, tab.id);
  // The new page takes the keys typed right after "+" or Ctrl+T.
  if (auto window = app.get_window(tab.id)) window->focus();
  return tab;
}

void activate_tab(const shell::AppHandle& app, AppState& state, const std::string& id) {
  // The placement waits for the main thread: take it before any lock.
  const TabPlacement placement = tab_placement(tab_viewport(app));
  auto visibility = lock_tab_visibility();
  {
    Guard tabs(state.tabs);
    for (const TabInfo& tab : *tabs) {
      auto window = app.get_window(tab.id);
      if (!window) continue;
      if (tab.id == id) {
        window->set_position(placement.position);
        window->set_size(placement.size);
        window->show();
      } else {
        window->hide();
      }
    }
  }
  *Guard(state.active_tab) = id;
  visibility.unlock();
  {
    Guard tabs(state.tabs);
    const TabInfo* tab = find_tab(*tabs, id);
    auto main = app.get_window(MAIN_WINDOW_LABEL);
    if (tab && main) main->eval_standing(TAB_SWITCHED_KEY, tab_switched_script(*tab));
  }
  notify_tabs_updated(app, state);
}

void notify_tabs_updated(const shell::AppHandle& app, AppState& state) {
  std::vector<TabInfo> tabs;
  std::optional<std::string> active;
  {
    Guard guard(state.tabs);
    active = state.active_tab.copy();
    tabs = *guard;
  }
  auto main = app.get_window(MAIN_WINDOW_LABEL);
  if (!main) return;
  main->eval_standing(TABS_UPDATED_KEY, tabs_updated_script(tabs, active));
}

shell::Status close_tab(const shell::AppHandle& app, AppState& state, const std::string& id) {
  FollowUp follow_up = FollowUp::None;
  std::string next_active;
  {
    // Waits for a navigation of this tab that is under way, so that its new
    // window is the one destroyed here.
    auto rebuild = lock_tab_rebuild(id);
    if (auto window = is_tab_id(id) ? app.get_window(id) : std::nullopt) window->destroy();
    Guard tabs(state.tabs);
    const bool was_active = state.active_tab.copy() == id;
    if (tabs->empty()) {
      follow_up = FollowUp::Create;
    } else {
      std::erase_if(*tabs, [&](const TabInfo& t) { return t.id == id; });
      if (tabs->empty()) {
        follow_up = FollowUp::Create;
      } else if (was_active) {
        follow_up = FollowUp::Switch;
        next_active = tabs->back().id;
      }
    }
  }
  switch (follow_up) {
    case FollowUp::Switch:
      activate_tab(app, state, next_active);
      notify_tabs_updated(app, state);
      break;
    case FollowUp::Create: {
      // The activation inside open_tab has already told the chrome page.
      auto opened = open_tab(app, state, std::nullopt, std::nullopt);
      if (!opened) return shell::Error{opened.error()};
      break;
    }
    case FollowUp::None:
      notify_tabs_updated(app, state);
      break;
  }
  return shell::ok_status();
}

RankedLock lock_tab_visibility() {
  shell::main_thread::assert_not_current(__func__);
  static std::mutex mutex;
  return RankedLock(mutex, LockRank::tab_visibility);
}

RankedLock lock_tab_rebuild(const std::string& id) {
  shell::main_thread::assert_not_current(__func__);
  static std::mutex registry_mutex;
  // Entries are never removed: ids are never reused and an entry is tiny.
  static auto* registry = new std::map<std::string, std::shared_ptr<std::mutex>>;
  std::shared_ptr<std::mutex> mutex;
  {
    std::lock_guard lock(registry_mutex);
    auto& slot = (*registry)[id];
    if (!slot) slot = std::make_shared<std::mutex>();
    mutex = slot;
  }
  return RankedLock(*mutex, LockRank::tab_rebuild);
}

CommandResult create_tab_command(const CommandCall& call) {
  auto url = take_optional_string(call.payload, call.name, "url");
  if (!url) return shell::Error{url.error()};
  auto incognito = take_optional_bool(call.payload, call.name, "incognito");
  if (!incognito) return shell::Error{incognito.error()};
  auto tab =
      open_tab(call.app, app_state_accessor(call.app), std::move(url).value(), incognito.value());
  if (!tab) return shell::Error{tab.error()};
  return shell::json_text(record_json(tab.value()));
}

CommandResult switch_tab_command(const CommandCall& call) {
  auto id = take_string(call.payload, call.name, "tabId");
  if (!id) return shell::Error{id.error()};
  activate_tab(call.app, app_state_accessor(call.app), id.value());
  return std::string("null");
}

CommandResult close_tab_command(const CommandCall& call) {
  auto id = take_string(call.payload, call.name, "tabId");
  if (!id) return shell::Error{id.error()};
  auto closed = close_tab(call.app, app_state_accessor(call.app), id.value());
  if (!closed) return shell::Error{closed.error()};
  return std::string("null");
}

}  // namespace kalmora
