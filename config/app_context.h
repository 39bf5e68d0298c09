#pragma once
// The application context: everything the shell needs to know about the
// program before it builds the application, from compiled-in values only.

#include <optional>

#include "shell/context.h"

namespace kalmora {

shell::AppContext app_context();

// Body of the start-up thread that builds the context into `slot`.
void context_thread_body(std::optional<shell::AppContext>& slot);

}  // namespace kalmora
