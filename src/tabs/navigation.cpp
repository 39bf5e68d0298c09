#include "tabs/navigation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "commands/args.h"
#include "state/timestamp.h"
#include "tabs/address.h"
#include "tabs/tab_geometry.h"
#include "tabs/tab_id.h"
#include "tabs/tabs.h"
#include "threads/mutex.h"
#include "threads/task_runtime.h"

namespace kalmora {
namespace {

constexpr std::array<std::string_view, 2> kWebPrefixes = {"http://", "https://"};
// Removed in this order, so "https://" goes before "http://" can match it.
constexpr std::array<std::string_view, 2> kWebSchemesRemoved = {"https://", "http://"};
constexpr std::string_view kKalmoraScheme = "kalmora://";
constexpr std::string_view kHistoryPrefix = "http";

std::string remove_all(std::string text, std::string_view part) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(part, from)) != std::string::npos; from = at + part.size())
    out.append(text, from, at - from);
  out.append(text, from);
  return out;
}

// What a navigation finds of its tab in the state.
struct TabCheck {
  bool recorded = false;
  bool active = false;
};

TabCheck check_tab(AppState& state, const std::string& id)
    KALMORA_EXCLUDES(state.tabs, state.active_tab) {
  Guard tabs(state.tabs);
  TabCheck check;
  check.recorded =
      std::any_of(tabs->begin(), tabs->end(), [&](const TabInfo& t) { return t.id == id; });
  check.active = state.active_tab.copy() == id;
  return check;
}

CommandResult null_answer(const shell::Status& status) {
  if (!status) return shell::Error{status.error()};
  return std::string("null");
}

CommandResult run_script_command(const CommandCall& call, const char* script) {
  run_in_active_tab(call.app, app_state_accessor(call.app), script);
  return std::string("null");
}

// Rebuilds tab `id` on `address`, already normalised, with the effects of
// navigate_tab. The caller holds the tab's rebuild lock.
shell::Status rebuild_tab(const shell::AppHandle& app, AppState& state, const std::string& id,
                          const std::string& address) {
  // An active id without a record (a switch to an unknown id) names no tab
  // window; there is nothing to replace.
  if (!check_tab(state, id).recorded) return shell::ok_status();
  if (auto window = app.get_window(id)) window->destroy();
  shell::tasks::sleep(NAVIGATION_REBUILD_DELAY);
  // A busy main thread may not have carried the destroy out yet.
  app.wait_until_label_free(id);

  // Other commands ran during the wait; no activation runs from here to the
  // build request.
  auto visibility = lock_tab_visibility();
  const TabCheck now = check_tab(state, id);
  if (!now.recorded) return shell::ok_status();
  auto built = build_tab_window(app, id, resolve_page_url(address), /*visible=*/now.active);
  if (!built) return shell::Error{NAVIGATION_FAILED + built.error()};
  visibility.unlock();

  {
    Guard tabs(state.tabs);
    auto it =
        std::find_if(tabs->begin(), tabs->end(), [&](const TabInfo& t) { return t.id == id; });
    if (it != tabs->end()) {
      it->url = address;
      it->title = navigation_title(address);
    }
  }
  if (address.starts_with(kHistoryPrefix))
    append_history(*Guard(state.history), {address, address, utc_timestamp()});
  notify_tabs_updated(app, state);
  return shell::ok_status();
}

// How many windows each tab has had built. A page's departure is followed
// only while its window is the tab's latest. Entries stay: ids are never
// reused.
struct WindowNumbers {
  shell::Mutex mutex;
  std::map<std::string, std::uint64_t> latest KALMORA_GUARDED_BY(mutex);
};

WindowNumbers& window_numbers() {
  static auto* numbers = new WindowNumbers;
  return *numbers;
}

std::uint64_t take_window_number(const std::string& id) {
  WindowNumbers& numbers = window_numbers();
  shell::MutexLock lock(numbers.mutex);
  return ++numbers.latest[id];
}

std::uint64_t latest_window_number(const std::string& id) {
  WindowNumbers& numbers = window_numbers();
  shell::MutexLock lock(numbers.mutex);
  return numbers.latest[id];
}

bool is_web_address(std::string_view address) {
  return std::any_of(kWebPrefixes.begin(), kWebPrefixes.end(),
                     [&](std::string_view p) { return address.starts_with(p); });
}

}  // namespace

std::string navigation_title(std::string_view address) {
  if (!is_web_address(address)) return remove_all(std::string(address), kKalmoraScheme);
  std::string rest(address);
  for (std::string_view scheme : kWebSchemesRemoved) rest = remove_all(std::move(rest), scheme);
  return rest.substr(0, rest.find('/'));
}

void append_history(std::vector<HistoryEntry>& history, HistoryEntry entry) {
  const bool full = history.size() >= HISTORY_LIMIT;
  history.push_back(std::move(entry));
  if (full) history.erase(history.begin(), history.begin() + HISTORY_TRIM);
}

shell::Status navigate_tab(const shell::AppHandle& app, AppState& state, const std::string& url) {
  const std::optional<std::string> active = state.active_tab.copy();
  if (!active) return shell::ok_status();
  const std::string& id = *active;
  const std::string address = normalize_address(url);

  // One navigation of a tab at a time, and none while the tab is closed.
  auto rebuild = lock_tab_rebuild(id);
  return rebuild_tab(app, state, id, address);
}

std::function<void(const std::string&)> page_departure_handler(const shell::AppHandle& app,
                                                               const std::string& id) {
  const std::uint64_t window = take_window_number(id);
  return [app, id, window](const std::string& address) {
    if (!is_web_address(address)) return;
    shell::tasks::spawn([app, id, window, address] {
      auto rebuild = lock_tab_rebuild(id);
      // Replaced since, by a navigation or by this page's own first
      // departure: the page that asked is gone.
      if (latest_window_number(id) != window) return;
      (void)rebuild_tab(app, app_state_accessor(app), id, address);
    });
  };
}

void run_in_active_tab(const shell::AppHandle& app, AppState& state, const std::string& script) {
  const std::optional<std::string> active = state.active_tab.copy();
  if (!active || !is_tab_id(*active)) return;
  if (auto window = app.get_window(*active)) window->eval(script);
}

CommandResult navigate_tab_command(const CommandCall& call) {
  auto url = take_string(call.payload, call.name, "url");
  if (!url) return shell::Error{url.error()};
  return null_answer(navigate_tab(call.app, app_state_accessor(call.app), url.value()));
}

CommandResult tab_go_back_command(const CommandCall& call) {
  return run_script_command(call, GO_BACK_SCRIPT);
}

CommandResult tab_go_forward_command(const CommandCall& call) {
  return run_script_command(call, GO_FORWARD_SCRIPT);
}

CommandResult tab_reload_command(const CommandCall& call) {
  return run_script_command(call, RELOAD_SCRIPT);
}

}  // namespace kalmora
