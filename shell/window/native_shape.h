#pragma once
// The shape of a toplevel window on the window system.

#include <gdk/gdk.h>

namespace kalmora::shell {

// Sets both the visible (bounding) and the input shape of a toplevel to
// `region`, in logical pixels; nullptr restores the plain rectangle. GTK 3
// does not hand a toplevel's shape on to the X server reliably, so this talks
// to X directly; on other window systems windows keep their rectangle.
void set_native_window_shape(GdkWindow* window, const cairo_region_t* region);

}  // namespace kalmora::shell
