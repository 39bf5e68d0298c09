#pragma once
// Waiting until a web view has put its page on screen, so that both sides of
// a memory figure measure pages that were drawn, not ones hidden while their
// first frames were still on the way.

#include <webkit2/webkit2.h>

namespace kalmora::bench {

// Runs the main loop until the page of `view`, shown, has been through two
// animation frames: the first frame of its loaded document has been drawn.
// Gives up the run after the time-out.
void wait_drawn(WebKitWebView* view);

}  // namespace kalmora::bench
