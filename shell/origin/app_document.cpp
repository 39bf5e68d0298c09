#include "origin/app_document.h"

#include <string_view>

#include "origin/scheme.h"
#include "threads/main_thread.h"

namespace kalmora::shell {
namespace {

enum class Document {
  None,   // nothing loaded or asked for yet
  App,    // a document of the shell's own on the origin, or its first load
  Other,  // anything else, now or at any time before
};

struct Tracking {
  Document document = Document::None;
  std::size_t admitted = 0;
};

constexpr char kTrackingKey[] = "kalmora-app-document";

Tracking* tracking_of(WebKitWebView* view) {
  return view ? static_cast<Tracking*>(g_object_get_data(G_OBJECT(view), kTrackingKey)) : nullptr;
}

bool on_app_origin(const char* uri) {
  // Lower case, interned by GLib.
  const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
  return scheme && std::string_view(scheme) == kAppScheme;
}

gboolean on_webview_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto& tracking = *static_cast<Tracking*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const bool to_app =
      on_app_origin(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  // Nothing but the shell starts the first load of a view.
  if (tracking.document == Document::None) {
    tracking.document = to_app ? Document::App : Document::Other;
    return FALSE;
  }
  // Whatever leads back in from another document (a history entry, a reload,
  // a frame), that document may have started it.
  if (to_app && tracking.document == Document::Other) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void on_webview_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& tracking = *static_cast<Tracking*>(data);
  if (!on_app_origin(webkit_web_view_get_uri(view))) tracking.document = Document::Other;
}

}  // namespace

void track_app_documents(WebKitWebView* view) {
  main_thread::assert_current(__func__);
  auto* tracking = new Tracking;
  g_object_set_data_full(G_OBJECT(view), kTrackingKey, tracking,
                         [](gpointer p) { delete static_cast<Tracking*>(p); });
  // The handlers go with the view before its data does.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_webview_decide_policy), tracking);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_webview_load_changed), tracking);
}

bool admit_app_request(WebKitWebView* view) {
  main_thread::assert_current(__func__);
  Tracking* tracking = tracking_of(view);
  if (!tracking || tracking->document != Document::App) return false;
  ++tracking->admitted;
  return true;
}

std::size_t app_requests_admitted(WebKitWebView* view) {
  main_thread::assert_current(__func__);
  Tracking* tracking = tracking_of(view);
  return tracking ? tracking->admitted : 0;
}

}  // namespace kalmora::shell
