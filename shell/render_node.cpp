#include "shell/render_node.h"

#include <filesystem>
#include <system_error>

namespace kalmora::shell {

bool has_render_node(const std::string& dri_dir) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dri_dir, error))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;  // no such directory, or nothing in it to draw with
}

}  // namespace kalmora::shell
