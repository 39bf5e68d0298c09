#include "webview/render_node.h"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace kalmora::shell {

bool has_render_node(const std::string& dri_dir) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dri_dir, error))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;  // no such directory, or nothing in it to draw with
}

void paint_on_cpu_without_gpu(const std::string& dri_dir) {
  if (!has_render_node(dri_dir))
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", /*overwrite=*/FALSE);
}

}  // namespace kalmora::shell
