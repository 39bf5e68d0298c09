#pragma once
// Full screen asked for by a page (the Fullscreen API) fills the screen with
// the web view's own top-level window, and the window's owner hears when it
// goes in and out of that state. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace kalmora::shell {

// Called with true when `window` has become full screen, false when it has
// left full screen, each time the window manager has carried it out.
using FullscreenChanged = std::function<void(bool fullscreen)>;

// Makes the page requests of `webview` (full screen on, off) full-screen and
// restore `window`, its top-level, and reports the state's changes.
void attach_fullscreen(GtkWidget* window, WebKitWebView* webview, FullscreenChanged changed);

}  // namespace kalmora::shell
