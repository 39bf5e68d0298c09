/*
 * Ties a web view to one address by answering its policy signal, and checks separately whether a
 * window still shows its kept page. Both compare addresses with the fragment cut off, so moving
 * within the page counts as staying.
 */
#include "webview/kept_page.h"

#include <string_view>

#include "threads/main_thread.h"
#include "window/window_registry.h"

namespace kalmora::shell {
namespace {

// "p#a" and "p#b" both give "p"; without a '#', find returns npos and the whole address remains.
// The result points into the argument's text, which must outlive it.
std::string_view without_fragment(std::string_view uri) { return uri.substr(0, uri.find('#')); }

gboolean on_webview_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const auto& kept = *static_cast<std::string*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && target &&
      without_fragment(target) == without_fragment(kept))
    return FALSE;
  // New-window requests end here too, even for the kept address.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void keep_page(WebKitWebView* view, const std::string& uri) {
  main_thread::assert_current(__func__);
  // The connection owns this copy of the address and deletes it when the handler goes.
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(on_webview_decide_policy), new std::string(uri),
      [](gpointer p, GClosure*) { delete static_cast<std::string*>(p); }, GConnectFlags(0));
}

bool shows_own_page(const NativeWindow& window) {
  main_thread::assert_current(__func__);
  if (window.kept_page.empty()) return true;
  const char* shown = window.webview ? webkit_web_view_get_uri(window.webview) : nullptr;
  return shown && without_fragment(shown) == without_fragment(window.kept_page);
}

}  // namespace kalmora::shell
