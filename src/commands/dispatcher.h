#pragma once
// The one door through which page scripts reach the backend's own commands.

#include "app/app.h"
#include "bridge/invocation.h"

namespace kalmora {

// Called by the bridge on the main thread for every admitted call whose name
// does not begin with "plugin:". Direct commands are answered before it
// returns; task commands are answered by their task, the script command by
// the script thread. Returns false, leaving the call unanswered, for a name
// outside the command table.
bool invoke_handler(const shell::AppHandle& app, shell::Invocation inv);

}  // namespace kalmora
