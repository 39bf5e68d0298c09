#pragma once
// The application context: everything the shell needs to know about the
// program before it builds the application, from compiled-in values only.

#include <optional>
#include <vector>

#include "app/context.h"
#include "app/page_commands.h"

namespace kalmora {

// `page_commands`: what the application's command groups declare, which the
// capability grants from.
shell::AppContext app_context(const std::vector<shell::GroupCommands>& page_commands);

// Body of the start-up thread that builds the context into `slot`.
void context_thread_body(std::optional<shell::AppContext>& slot,
                         const std::vector<shell::GroupCommands>& page_commands);

}  // namespace kalmora
