/*
 * Answers questions about the shared application state and appends bookmarks to it. The getters
 * copy the member first and build the JSON from the copy, so the lock is not held during
 * serialisation.
 */
#include "commands/queries.h"

#include "base/json_text.h"
#include "commands/args.h"
#include "state/app_state.h"
#include "state/timestamp.h"

namespace kalmora {

CommandResult get_tabs(const CommandCall& call) {
  auto tabs = app_state_accessor(call.app).tabs.copy();
  return shell::json_text(record_list_json(tabs));
}

CommandResult get_active_tab(const CommandCall& call) {
  auto active = app_state_accessor(call.app).active_tab.copy();
  // With no active tab the answer is JSON null, not an error.
  return shell::json_text(active ? nlohmann::json(*active) : nlohmann::json(nullptr));
}

CommandResult add_bookmark(const CommandCall& call) {
  auto title = take_string(call.payload, call.name, "title");
  if (!title) return shell::Error{title.error()};
  auto url = take_string(call.payload, call.name, "url");
  if (!url) return shell::Error{url.error()};
  // The temporary guard lasts to the end of the statement, so the timestamp is taken and the
  // record appended under one lock. A repeated url is added again.
  Guard(app_state_accessor(call.app).bookmarks)
      ->push_back({std::move(title).value(), std::move(url).value(), utc_timestamp()});
  return std::string("null");
}

CommandResult get_bookmarks(const CommandCall& call) {
  auto bookmarks = app_state_accessor(call.app).bookmarks.copy();
  return shell::json_text(record_list_json(bookmarks));
}

CommandResult get_history(const CommandCall& call) {
  auto history = app_state_accessor(call.app).history.copy();
  return shell::json_text(record_list_json(history));
}

}  // namespace kalmora
