#include "shell/shared_process.h"

#include <algorithm>
#include <string>
#include <vector>

#include "shell/scheme.h"

namespace kalmora::shell {
namespace {

std::vector<WebKitWebView*>& members() {
  static std::vector<WebKitWebView*> views;
  return views;
}

void on_member_finalized(gpointer, GObject* view) {
  auto& views = members();
  views.erase(std::remove(views.begin(), views.end(), reinterpret_cast<WebKitWebView*>(view)),
              views.end());
}

}  // namespace

WebKitWebView* shared_process_member() {
  const std::string origin = app_url("");
  for (WebKitWebView* view : members()) {
    // A member that has gone on to another origin may now live in that
    // origin's process.
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && std::string(uri).starts_with(origin)) return view;
  }
  return nullptr;
}

void join_shared_process(WebKitWebView* view) {
  members().push_back(view);
  g_object_weak_ref(G_OBJECT(view), on_member_finalized, nullptr);
}

}  // namespace kalmora::shell
