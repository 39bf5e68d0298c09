// Kept apart from the rest of the shell: Xlib's headers define names such as
// Status and Window that clash with ours.
#include "window/native_shape.h"

#include <vector>

#ifdef GDK_WINDOWING_X11
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#endif

namespace kalmora::shell {

void set_native_window_shape(GdkWindow* window, const cairo_region_t* region) {
#ifdef GDK_WINDOWING_X11
  if (!GDK_IS_X11_WINDOW(window)) return;
  Display* dpy = GDK_WINDOW_XDISPLAY(window);
  ::Window xid = GDK_WINDOW_XID(window);
  int scale = gdk_window_get_scale_factor(window);
  for (int kind : {ShapeBounding, ShapeInput}) {
    if (!region) {
      XShapeCombineMask(dpy, xid, kind, 0, 0, None, ShapeSet);
      continue;
    }
    std::vector<XRectangle> rects;
    for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(region, i, &r);
      rects.push_back({short(r.x * scale), short(r.y * scale), (unsigned short)(r.width * scale),
                       (unsigned short)(r.height * scale)});
    }
    XShapeCombineRectangles(dpy, xid, kind, 0, 0, rects.data(), int(rects.size()), ShapeSet,
                            YXBanded);
  }
#endif
}

}  // namespace kalmora::shell
