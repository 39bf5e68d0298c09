#pragma once
// A rectangle of the screen read at once, for tests that look at more than a
// pixel: a card's face, a glyph's ink.

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/gobject_ptr.h"

namespace kalmora::testing {

struct ScreenArea {
  int width = 0, height = 0;
  std::vector<unsigned> pixels;  // 0xRRGGBB, row by row

  unsigned at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// The screen's pixels in the rectangle at (x, y), `width` by `height`.
inline ScreenArea screen_area(int x, int y, int width, int height) {
  auto pixbuf = shell::GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height));
  ScreenArea area{width, height, {}};
  if (!pixbuf) return area;
  const guchar* data = gdk_pixbuf_get_pixels(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
  area.pixels.reserve(std::size_t(width) * height);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      const guchar* p = data + j * stride + i * channels;
      area.pixels.push_back(unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]);
    }
  return area;
}

// How many pixels differ between two areas of one size.
inline int pixels_apart(const ScreenArea& a, const ScreenArea& b) {
  int apart = 0;
  for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    apart += a.pixels[i] != b.pixels[i];
  return apart + int(std::max(a.pixels.size(), b.pixels.size()) -
                     std::min(a.pixels.size(), b.pixels.size()));
}

// How far a colour is from grey: its largest channel less its smallest.
inline int chroma(unsigned rgb) {
  const int r = int(rgb >> 16 & 0xff), g = int(rgb >> 8 & 0xff), b = int(rgb & 0xff);
  return std::max({r, g, b}) - std::min({r, g, b});
}

// The largest difference between two colours in any channel.
inline int colour_distance(unsigned a, unsigned b) {
  int d = 0;
  for (int shift : {0, 8, 16})
    d = std::max(d, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
  return d;
}

}  // namespace kalmora::testing
