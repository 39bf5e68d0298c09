#pragma once
// The built-in pages compiled into the program, and how a path requested on
// the application origin is matched to one of them. Lookups keep no state and
// may run on any thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmora {

// One answer of the page server.
struct ServedAsset {
  std::string bytes;
  std::string content_type;
  std::optional<std::string> csp;  // Content-Security-Policy header, HTML pages only
  std::string key;                 // the key the content was found under
};

// Content of the embedded page stored under `key` (such as "/newtab.html"),
// or nothing. Keys are compared byte for byte; a key that is not a plain
// absolute path ("//", "." or ".." segments, a NUL byte) names no page.
std::optional<std::string> page_asset(std::string_view key);

// The keys of every embedded page, sorted.
std::vector<std::string> page_asset_keys();

// Gives the content stored under a key, or nothing.
using PageSource = std::function<std::optional<std::string>(std::string_view key)>;

// Answers a request path (still percent-encoded) from `source`: tries the
// name itself, then "<name>.html", "<name>/index.html" and "/index.html".
// The policy header is set only for content served under a key ending in
// ".html", and only when `csp_policy` is not empty. When even "/index.html"
// is missing the answer is empty, typed by the name.
ServedAsset lookup_page_asset(std::string_view request_path, std::string_view csp_policy,
                              const PageSource& source);

// The same over the embedded pages.
ServedAsset lookup_page_asset(std::string_view request_path, std::string_view csp_policy);

}  // namespace kalmora
