#pragma once
// The direct queries over the application state: tabs, the active tab,
// bookmarks and history. Each takes one member lock, only while it copies
// or appends.

#include "commands/command.h"

namespace kalmora {

CommandResult get_tabs(const CommandCall& call);
CommandResult get_active_tab(const CommandCall& call);
CommandResult add_bookmark(const CommandCall& call);
CommandResult get_bookmarks(const CommandCall& call);
CommandResult get_history(const CommandCall& call);

}  // namespace kalmora
