#include "origin/scheme.h"

#include <libsoup/soup.h>

#include "base/gobject_ptr.h"
#include "origin/app_document.h"
#include "threads/main_thread.h"

namespace kalmora::shell {
namespace {

// A request that names an origin, as requests across origins do, comes from
// a document of that origin, even within a view of the application's.
bool from_other_origin(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return origin && std::string(kAppScheme) + "://" + std::string(kAppHost) != origin;
}

void on_app_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& lookup = *static_cast<AssetLookup*>(data);
  if (from_other_origin(request) ||
      !admit_app_request(webkit_uri_scheme_request_get_web_view(request))) {
    // Not a byte for any document but the application's own.
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                                        "Not a page of the application"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  ServedResource res = lookup(path ? path : "");

  // The stream keeps its own copy of the bytes for as long as WebKit reads it.
  auto* copy = new std::string(std::move(res.bytes));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      copy->data(), copy->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, copy));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), gint64(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_content_type(response.get(), res.content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  // WebKit takes ownership of the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", res.content_type.c_str());
  if (res.csp) soup_message_headers_append(headers, "Content-Security-Policy", res.csp->c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

std::string app_url(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(kAppScheme) + "://" + std::string(kAppHost) + "/" + std::string(path);
}

void register_app_scheme(WebKitWebContext* context, AssetLookup lookup) {
  main_thread::assert_current(__func__);
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_app_scheme_request,
                                         new AssetLookup(std::move(lookup)),
                                         [](gpointer p) { delete static_cast<AssetLookup*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // Only documents of the scheme itself may load, frame, open or be
  // redirected to its addresses, so no outside document ever becomes one of
  // the application origin; the backend's own loads have no such requester.
  // (Registered as local, the scheme would also lose same-origin requests
  // and frame access among its own pages.)
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
}

}  // namespace kalmora::shell
