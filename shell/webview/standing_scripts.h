#pragma once
// Scripts that bring a window's page up to date: one under each key, a later
// one replacing the earlier. Each runs once the page's document has loaded,
// and again in every document of the page loaded after it, so none is lost
// to a page still loading when it was sent or reloaded since.

#include <webkit2/webkit2.h>

#include <string>

namespace kalmora::shell {

struct NativeWindow;

// Main thread, before the view's first load: follows the loads of `view`,
// the web view of window `label`.
void track_standing_scripts(WebKitWebView* view, const std::string& label);

// Main thread: makes `script` the one standing under `key` in the window's
// page, last in the order they run, and runs it at once if the page's
// document has loaded.
void set_standing_script(NativeWindow& window, const std::string& key, std::string script);

}  // namespace kalmora::shell
