#pragma once
// Which web views may read the application origin: those whose document is
// one the shell itself loaded there, or one its pages went on to from it.
//
// A view built on an application page holds such a document from its first
// load on. Its own application documents may lead it on to other pages of
// the origin; once it shows any other document (an outside site, data:,
// blob:), it never reads the origin again: requests of the view are refused,
// and so is any navigation of it back into the origin (a history entry, a
// reload), since an outside document can start those itself.
// Main thread only.

#include <webkit2/webkit2.h>

#include <cstddef>

namespace kalmora::shell {

// Follows the documents of `view`, not yet loaded, from its first load on.
void track_app_documents(WebKitWebView* view);

// Whether a request of the application origin coming from `view` is to be
// answered: only while the view holds, or is loading as its first document,
// one of the shell's own application documents. A request of no web view,
// or of a view not tracked, is refused. Each admitted request is counted.
bool admit_app_request(WebKitWebView* view);

// How many requests of `view` have been admitted so far.
std::size_t app_requests_admitted(WebKitWebView* view);

}  // namespace kalmora::shell
