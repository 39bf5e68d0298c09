/*
 * Answers page requests from the resource bundle linked into the program. A request path is
 * trimmed, percent-decoded and turned into four candidate keys, which are tried in order against a
 * source; the content found then decides its type, with the name as a fallback, and the key
 * decides on the policy header. The shorter overload passes the embedded bundle's own lookup as
 * the source. That lookup tests the final key, after decoding, so an encoded ".." segment is
 * refused like a plain one.
 */
#include "pages/page_assets.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <memory>

#include "base/gobject_ptr.h"
#include "url/encoding.h"

// The bundle that the build compiles from pages/. Naming it here also keeps
// its object, and the constructor that registers it, in the linked program.
extern "C" GResource* kalmora_pages_get_resource(void);

namespace kalmora {
namespace {

// Where the build puts the pages inside the bundle.
constexpr std::string_view kResourcePrefix = "/pages";

// Frees the array together with the strings in it, since GLib hands over both.
struct GStrvDeleter {
  void operator()(gchar** v) const { g_strfreev(v); }
};

// Prefixes that mark a document as HTML when they follow leading white space
// and precede a space or ">"; compared without regard to ASCII case.
constexpr std::string_view kHtmlSignatures[] = {"<!DOCTYPE HTML",
                                                "<HTML",
                                                "<HEAD",
                                                "<SCRIPT",
                                                "<IFRAME",
                                                "<H1",
                                                "<DIV",
                                                "<FONT",
                                                "<TABLE",
                                                "<A",
                                                "<STYLE",
                                                "<TITLE",
                                                "<B",
                                                "<BODY",
                                                "<BR",
                                                "<P",
                                                "<!--"};

struct ExtensionType {
  std::string_view extension;
  std::string_view content_type;
};

constexpr ExtensionType kTypesByExtension[] = {
    {"html", "text/html"},        {"js", "text/javascript"},    {"css", "text/css"},
    {"json", "application/json"}, {"png", "image/png"},         {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},      {"wasm", "application/wasm"},
};

constexpr std::string_view kUnknownType = "text/html";

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

// Only plain absolute paths can be keys, so nothing such as "/../x" or
// "/a//b" reaches the resource lookup, which would read them its own way.
bool is_plain_key(std::string_view key) {
  // The size test comes first, so front() never sees an empty key, and it also turns away "/"
  // itself. A NUL would end the C string given to the lookup early, so a key with a NUL after "/a"
  // would find "/a".
  if (key.size() < 2 || key.front() != '/' || key.find('\0') != std::string_view::npos)
    return false;
  std::size_t start = 1;
  for (;;) {
    std::size_t end = key.find('/', start);
    std::string_view segment = key.substr(start, end == std::string_view::npos ? end : end - start);
    // Empty segments come from doubled or trailing slashes: "/a//b" gives "a" and then "", and
    // "/a/" ends with "" because start then equals the key's length.
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool is_sniff_white_space(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool looks_like_html(std::string_view content) {
  std::size_t start = 0;
  while (start < content.size() && is_sniff_white_space(content[start])) ++start;
  std::string_view rest = content.substr(start);
  for (std::string_view signature : kHtmlSignatures) {
    // There must be a byte after the signature to test, so content that stops right after "<HTML"
    // is not matched.
    if (rest.size() <= signature.size()) continue;
    char after = rest[signature.size()];
    // The following byte keeps short signatures from matching longer tags: in "<BODY>", "<B" is
    // followed by "O" and fails, and the "<BODY" entry matches.
    if ((after == ' ' || after == '>') &&
        equals_ignoring_case(rest.substr(0, signature.size()), signature))
      return true;
  }
  return false;
}

std::string_view type_for_name(std::string_view name) {
  // The last dot of the whole name counts, folders included: "v1.2/about" yields the extension
  // "2/about", which no entry has, and so the unknown type.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return kUnknownType;
  std::string_view extension = name.substr(dot + 1);
  for (const auto& entry : kTypesByExtension)
    if (equals_ignoring_case(extension, entry.extension)) return entry.content_type;
  return kUnknownType;
}

}  // namespace

std::optional<std::string> page_asset(std::string_view key) {
  if (!is_plain_key(key)) return std::nullopt;
  std::string path = std::string(kResourcePrefix).append(key);
  shell::GErrorSlot error;
  shell::GBytesPtr bytes(g_resource_lookup_data(kalmora_pages_get_resource(), path.c_str(),
                                                G_RESOURCE_LOOKUP_FLAGS_NONE, error.out()));
  if (!bytes) return std::nullopt;  // absent, or its stored form did not decompress
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  // An empty page is still a found page, so it gives an empty string and not nullopt;
  // g_bytes_get_data may return null for it.
  if (size == 0) return std::string();
  return std::string(data, size);
}

// Walks the folders with an explicit stack instead of recursion. GLib marks a child folder with a
// trailing slash, so "/" plus "img/" becomes the next folder "/img/", ready to be put before the
// names of its own children.
std::vector<std::string> page_asset_keys() {
  std::vector<std::string> keys;
  std::vector<std::string> folders = {"/"};
  while (!folders.empty()) {
    std::string folder = std::move(folders.back());
    folders.pop_back();
    std::string path = std::string(kResourcePrefix).append(folder);
    shell::GErrorSlot error;
    std::unique_ptr<gchar*, GStrvDeleter> children(g_resource_enumerate_children(
        kalmora_pages_get_resource(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, error.out()));
    if (!children) continue;
    for (gchar** child = children.get(); *child; ++child) {
      std::string key = folder + *child;
      if (key.ends_with('/'))
        folders.push_back(std::move(key));
      else
        keys.push_back(std::move(key));
    }
  }
  // The stack takes the folder found last first, so the order is settled here.
  std::sort(keys.begin(), keys.end());
  return keys;
}

ServedAsset lookup_page_asset(std::string_view request_path, std::string_view csp_policy,
                              const PageSource& source) {
  std::string_view path = request_path;
  // Only one slash goes: "/" becomes empty and then "index.html", and "/docs/" becomes "/docs".
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // Each ill-formed byte sequence becomes one U+FFFD, as browsers decode.
  std::string decoded = url::utf8_encode(url::utf8_decode(url::percent_decode(path)));
  std::string name = decoded.empty()          ? std::string("index.html")
                     : decoded.front() == '/' ? decoded.substr(1)
                                              : decoded;

  // For "/settings" the keys are "/settings", "/settings.html", "/settings/index.html" and
  // "/index.html"; the last one lets an unknown path answer with the index page.
  const std::array<std::string, 4> candidates = {"/" + name, "/" + name + ".html",
                                                 "/" + name + "/index.html", "/index.html"};
  ServedAsset served;
  for (const std::string& key : candidates) {
    if (auto content = source(key)) {
      served.bytes = std::move(*content);
      served.key = key;
      break;
    }
  }
  // The content's own signature wins over the name, so a fallback page is
  // HTML whatever the name ends with.
  served.content_type = std::string(looks_like_html(served.bytes) ? std::string_view("text/html")
                                                                  : type_for_name(name));
  // The found key decides, not the requested name: "/settings" served from "/settings.html"
  // carries the policy. With nothing found the key is empty and no header is set.
  if (served.key.ends_with(".html") && !csp_policy.empty()) served.csp = std::string(csp_policy);
  return served;
}

ServedAsset lookup_page_asset(std::string_view request_path, std::string_view csp_policy) {
  return lookup_page_asset(request_path, csp_policy, page_asset);
}

}  // namespace kalmora
