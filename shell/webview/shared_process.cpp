/*
 * Keeps a main-thread list of member views, each with an optional handler for refused addresses.
 * Joining adds the entry, a weak reference that removes it, and a policy handler that checks each
 * navigation. Refused addresses go to the member's handler, so a view must join before one can be
 * set.
 */
#include "webview/shared_process.h"

#include <algorithm>
#include <string>
#include <vector>

#include "origin/scheme.h"
#include "threads/main_thread.h"

namespace kalmora::shell {
namespace {

struct Member {
  WebKitWebView* view;
  DepartureHandler on_departure;
};

std::vector<Member>& members() {
  static std::vector<Member> views;
  return views;
}

// The pointer goes into the vector: joining or finalizing a view may invalidate it, so don't keep
// it across calls that could do either.
Member* find_member(WebKitWebView* view) {
  auto& views = members();
  auto it =
      std::find_if(views.begin(), views.end(), [&](const Member& m) { return m.view == view; });
  return it == views.end() ? nullptr : &*it;
}

// The view is already being torn down, so only its address is compared.
void on_member_finalized(gpointer, GObject* view) {
  std::erase_if(members(),
                [&](const Member& m) { return m.view == reinterpret_cast<WebKitWebView*>(view); });
}

gboolean on_member_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer) {
  // A new window is the "create" signal's to refuse; a response only ever
  // follows a navigation let through here, redirects included.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A missing address is refused as well, but no handler hears of it.
  if (target && stays_in_shared_process(target)) return FALSE;
  webkit_policy_decision_ignore(decision);
  const Member* member = find_member(view);
  if (target && member && member->on_departure) {
    // Runs a copy, since the handler may open another member or replace itself, which would move
    // or destroy the stored function during its own call.
    DepartureHandler handler = member->on_departure;
    handler(target);
  }
  return TRUE;
}

}  // namespace

WebKitWebView* shared_process_member() {
  main_thread::assert_current(__func__);
  const std::string origin = app_url("");
  for (const Member& member : members()) {
    // One whose first load failed may hold no process yet.
    const char* uri = webkit_web_view_get_uri(member.view);
    // The first match in joining order wins; a view with no address yet is passed over.
    if (uri && std::string(uri).starts_with(origin)) return member.view;
  }
  return nullptr;
}

void join_shared_process(WebKitWebView* view) {
  main_thread::assert_current(__func__);
  // Until a handler is set, refusals are silent.
  members().push_back({view, nullptr});
  g_object_weak_ref(G_OBJECT(view), on_member_finalized, nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_member_decide_policy), nullptr);
}

void on_member_departure(WebKitWebView* member, DepartureHandler handler) {
  main_thread::assert_current(__func__);
  // Does nothing for a view that is not a member; a later call replaces the earlier handler.
  if (Member* m = find_member(member)) m->on_departure = std::move(handler);
}

bool stays_in_shared_process(std::string_view uri) {
  static const std::string origin = app_url("");
  // Blob addresses carry their creator's origin after the "blob:" prefix, so those of other
  // origins fail this match.
  static const std::string own_blob = "blob:" + origin;
  return uri.starts_with(origin) || uri.starts_with(own_blob) || uri.starts_with("about:") ||
         uri.starts_with("data:");
}

}  // namespace kalmora::shell
