#pragma once
// Records every address of the application origin that the web views of the
// watched windows ask for (documents, frames, subresources, redirect targets)
// or commit as their top document.

#include <webkit2/webkit2.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "window/window_registry.h"

namespace kalmora::testing {

class AppOriginWatch {
 public:
  // Main thread. Watches every window whose label is in `labels`, from the
  // moment its web view exists; call `attach()` while waiting.
  explicit AppOriginWatch(std::set<std::string> labels) : labels_(std::move(labels)) { attach(); }

  void attach() {
    for (const auto& label : labels_) {
      shell::NativeWindow* n = shell::WindowRegistry::instance().native(label);
      if (!n || !n->webview || attached_.count(n->webview)) continue;
      attached_.insert(n->webview);
      auto* data = new std::shared_ptr<Seen>(seen_);
      auto free_data = [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<Seen>*>(p); };
      g_signal_connect_data(n->webview, "resource-load-started", G_CALLBACK(on_resource), data,
                            free_data, GConnectFlags(0));
      g_signal_connect_data(n->webview, "load-changed", G_CALLBACK(on_load_changed),
                            new std::shared_ptr<Seen>(seen_), free_data, GConnectFlags(0));
    }
  }

  const std::vector<std::string>& seen() const { return *seen_; }

 private:
  using Seen = std::vector<std::string>;

  static void note(Seen& seen, const char* uri) {
    if (uri && std::string(uri).rfind("kalmora-app:", 0) == 0) seen.push_back(uri);
  }
  static void on_resource(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest* request,
                          gpointer data) {
    auto& seen = **static_cast<std::shared_ptr<Seen>*>(data);
    note(seen, webkit_uri_request_get_uri(request));
    // Redirect targets come as further requests of the same resource.
    g_signal_connect_data(
        resource, "sent-request",
        G_CALLBACK(+[](WebKitWebResource*, WebKitURIRequest* next, WebKitURIResponse*, gpointer d) {
          note(**static_cast<std::shared_ptr<Seen>*>(d), webkit_uri_request_get_uri(next));
        }),
        new std::shared_ptr<Seen>(*static_cast<std::shared_ptr<Seen>*>(data)),
        [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<Seen>*>(p); },
        GConnectFlags(0));
  }
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED)
      note(**static_cast<std::shared_ptr<Seen>*>(data), webkit_web_view_get_uri(view));
  }

  std::set<std::string> labels_;
  std::set<WebKitWebView*> attached_;
  std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
};

}  // namespace kalmora::testing
