#pragma once
// Web views of application pages that share one web process: the pages of
// one origin and one trust level need no walls between them, and each
// further view then costs no process of its own. Outside pages never join.
// Main thread only.

#include <webkit2/webkit2.h>

namespace kalmora::shell {

// A living member of the shared process whose document is still on the
// application origin, to build the next member as its related view; null
// when there is none (the next member then starts the process).
WebKitWebView* shared_process_member();
// Counts `view` as a member from now until it is destroyed.
void join_shared_process(WebKitWebView* view);

}  // namespace kalmora::shell
