#pragma once
// Web views of application pages that share one web process: the pages of
// one origin and one trust level need no walls between them, and each
// further view then costs no process of its own. Outside pages never join,
// and a member never becomes one: its web view refuses to navigate to the
// web, so no outside document ever runs beside the application's pages.
// Main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace kalmora::shell {

// Gets the address a member refused to navigate to. Called inside the web
// view's policy decision: it must not destroy the view before returning.
using DepartureHandler = std::function<void(const std::string& address)>;

// A living member of the shared process whose document is still on the
// application origin, to build the next member as its related view; null
// when there is none (the next member then starts the process).
WebKitWebView* shared_process_member();

// Counts `view` as a member from now until it is destroyed. From now on its
// web view refuses every navigation to an address that `stays_in_shared_process`
// rejects: of its top document and, as WebKit does not tell the two apart
// when it asks, of its frames too.
void join_shared_process(WebKitWebView* view);

// Hands each address that `member` refuses to `handler`, from now on.
void on_member_departure(WebKitWebView* member, DepartureHandler handler);

// Whether a document at `uri` may live in the shared process: one of the
// application origin, or one whose content the page makes itself (about:
// and data: addresses, blob: addresses of the origin).
bool stays_in_shared_process(std::string_view uri);

}  // namespace kalmora::shell
