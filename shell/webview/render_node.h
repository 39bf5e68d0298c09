#pragma once
// Whether this machine has a GPU that the web processes could draw with, and
// how they paint pages where it has none.

#include <string>

namespace kalmora::shell {

// True when `dri_dir` holds a DRM render node ("renderD<N>"), the device a
// web process opens to draw on a GPU. Without one, GL is a software renderer
// on the CPU.
bool has_render_node(const std::string& dri_dir = "/dev/dri");

// Without a render node, WebKit would still paint page content through
// Skia's GPU backend, on the software GL: painting threads with a GL context
// each, some 10 MiB more in every web process of an outside page. There the
// web processes, which inherit this environment, are told to paint with
// Skia on the CPU (WEBKIT_SKIA_ENABLE_CPU_RENDERING), unless the user has
// set that variable; layers are composited as before, WebGL included. Call
// before the toolkit starts threads or web processes.
void paint_on_cpu_without_gpu(const std::string& dri_dir = "/dev/dri");

}  // namespace kalmora::shell
