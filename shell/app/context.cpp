/*
 * Parses three-part version numbers and reads the page API scripts out of the GResource bundle
 * linked into the program.
 */
#include "app/context.h"

#include <gio/gio.h>

#include <charconv>

#include "base/gobject_ptr.h"

// The bundle compiled from shell/js/; referring to it keeps it linked.
extern "C" GResource* kalmora_shell_js_get_resource(void);

namespace kalmora::shell {

// Needs exactly three numbers: "1.20.3" gives 1, 20 and 3, while "1.2" and "1.2.3-rc" fail.
// from_chars takes no sign or leading blank for an unsigned value and reports overflow as an
// error.
std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  unsigned* parts[] = {&v.major, &v.minor, &v.patch};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    auto [next, ec] = std::from_chars(p, end, *parts[i]);
    if (ec != std::errc() || next == p) return std::nullopt;
    p = next;
    if (i < 2) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
  }
  if (p != end) return std::nullopt;
  return v;
}

std::string embedded_shell_script(const char* name) {
  std::string path = std::string("/shell/js/") + name;
  GBytesPtr bytes(g_resource_lookup_data(kalmora_shell_js_get_resource(), path.c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  if (!bytes) return {};
  gsize size = 0;
  auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  // Copies by size, since resource data need not end in a zero byte and is released with bytes.
  return std::string(data, size);
}

std::vector<std::string> bundled_page_api_scripts() {
  return {embedded_shell_script("core.js"), embedded_shell_script("dialog.js"),
          embedded_shell_script("os.js"), embedded_shell_script("shell.js")};
}

}  // namespace kalmora::shell
