#pragma once
// The page side of the application origin's secret (shell/secret_store.h): a
// message of its own from the isolated world (js/secret.js), answered only for
// a top-level document of the application origin. It is not a page command:
// the command authority and the program's handler never see it.

#include <webkit2/webkit2.h>

namespace kalmora::shell {

struct AppCore;

// Main thread: installs the channel on one web view's manager.
void attach_secret_channel(AppCore& core, WebKitUserContentManager* ucm);

}  // namespace kalmora::shell
