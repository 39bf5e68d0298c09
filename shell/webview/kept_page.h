#pragma once
// A window that keeps its page: its web view shows the page it was built on
// and nothing else. Every other navigation (a link, a script, a form, a
// dropped link or file, a new window) is refused, so whatever the shell
// evaluates in it or accepts from it concerns that page alone.

#include <webkit2/webkit2.h>

#include <string>

namespace kalmora::shell {

struct NativeWindow;

// Main thread: from now on `view` loads `uri` (or a fragment of it) only.
void keep_page(WebKitWebView* view, const std::string& uri);

// Main thread: whether the window may be addressed as showing its page:
// always for a window that keeps no page, otherwise only while its web view
// shows the kept one.
bool shows_own_page(const NativeWindow& window);

}  // namespace kalmora::shell
