#include "webview/standing_scripts.h"

#include <utility>
#include <vector>

#include "threads/main_thread.h"
#include "webview/kept_page.h"
#include "window/window_registry.h"

namespace kalmora::shell {
namespace {

const char* const kDataKey = "kalmora-standing-scripts";

struct Standing {
  std::string label;
  // From the end of a load to the start of the next. Before, a script would
  // reach the document being replaced, or one whose own scripts have not
  // run yet.
  bool loaded = false;
  std::vector<std::pair<std::string, std::string>> scripts;  // by key, in the order set
};

void run(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), gssize(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& standing = *static_cast<Standing*>(data);
  if (event == WEBKIT_LOAD_STARTED) standing.loaded = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  standing.loaded = true;
  NativeWindow* n = WindowRegistry::instance().native(standing.label);
  if (!n || !shows_own_page(*n)) return;
  for (const auto& [key, script] : standing.scripts) run(view, script);
}

}  // namespace

void track_standing_scripts(WebKitWebView* view, const std::string& label) {
  main_thread::assert_current(__func__);
  auto* standing = new Standing;
  standing->label = label;
  g_object_set_data_full(G_OBJECT(view), kDataKey, standing,
                         [](gpointer p) { delete static_cast<Standing*>(p); });
  // The view's handlers go before its data does.
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), standing);
}

void set_standing_script(NativeWindow& window, const std::string& key, std::string script) {
  main_thread::assert_current(__func__);
  if (!window.webview) return;
  auto* standing = static_cast<Standing*>(g_object_get_data(G_OBJECT(window.webview), kDataKey));
  if (!standing) return;
  auto& scripts = standing->scripts;
  std::erase_if(scripts, [&](const auto& entry) { return entry.first == key; });
  scripts.emplace_back(key, std::move(script));
  if (standing->loaded && shows_own_page(window)) run(window.webview, scripts.back().second);
}

}  // namespace kalmora::shell
