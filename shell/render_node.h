#pragma once
// Whether this machine has a GPU that the web processes could draw with.

#include <string>

namespace kalmora::shell {

// True when `dri_dir` holds a DRM render node ("renderD<N>"), the device a
// web process opens to draw on a GPU. Without one, GL is a software renderer
// on the CPU.
bool has_render_node(const std::string& dri_dir = "/dev/dri");

}  // namespace kalmora::shell
