#pragma once
// Keeps a web view undrawn until its first document is in.
//
// A view that opens in a web process already running other pages, while
// drawn without compositing, blocks the main thread the first time it is
// drawn: the toolkit waits up to half a second, more than once, for the
// view's first picture, which the web process cannot make while it waits for
// the main thread itself (its navigation, the page's bytes). Until the
// document is committed the window shows its own background instead.

#include <webkit2/webkit2.h>

namespace kalmora::shell {

// Shows `view`, not shown yet, once its first load commits or fails, then
// gives it the keyboard focus if nothing in its window has it.
void show_on_commit(WebKitWebView* view);

}  // namespace kalmora::shell
