#pragma once
// The application origin: a URI scheme of the program's own, served from the
// compiled-in pages through the context's asset lookup.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "app/context.h"

namespace kalmora::shell {

inline constexpr std::string_view kAppScheme = "kalmora-app";
inline constexpr std::string_view kAppHost = "localhost";

// "kalmora-app://localhost/" + path, the address of a page on the origin.
std::string app_url(std::string_view path);

// Registers the scheme on `context` as secure, CORS-enabled and display
// isolated (documents of other schemes cannot load its addresses), answering
// with `lookup` the requests of the views that may read the origin (see
// app_document.h) unless a request names another origin; every other request
// fails without a byte. Main thread, once.
void register_app_scheme(WebKitWebContext* context, AssetLookup lookup);

}  // namespace kalmora::shell
