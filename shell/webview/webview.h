#pragma once
// Web views of the application: one user content manager each, carrying the
// page API scripts, the bridge relay and the IPC handler for that label.

#include <webkit2/webkit2.h>

#include <string>

namespace kalmora::shell {

struct AppCore;

// The one web context that every web view shares: the application origin and
// one persistent website data store under the user's data directory.
WebKitWebContext* create_web_context(AppCore& core);

// Main thread. Returns a floating reference, as gtk widgets do. With
// `shared_process`, the view joins the one web process of application pages
// (see shared_process.h); it keeps a user content manager and settings of its
// own either way, since the bridge tells callers apart by the former.
// Without `composited`, the page is drawn without accelerated compositing;
// with it, WebKit's default drawing policy holds.
WebKitWebView* create_webview(AppCore& core, const std::string& label,
                              const std::string& window_label, bool shared_process = false,
                              bool composited = true);

}  // namespace kalmora::shell
