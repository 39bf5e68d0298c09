/*
 * Computes the icon pixel by pixel, as rows of four-byte red, green, blue and alpha values, from
 * each pixel's distance to the centre.
 */
#include "program/window_icon.h"

#include <cmath>

namespace kalmora {
namespace {

constexpr int kSize = 32;
constexpr double kCentre = 16, kRadius = 10;
constexpr int kDisc[3] = {0x6c, 0x5c, 0xe7};  // centre colour
constexpr int kRim[3] = {0xa2, 0x9b, 0xfe};
constexpr int kBackground[3] = {0x0a, 0x0f, 0x1c};

}  // namespace

shell::RgbaImage default_window_icon() {
  shell::RgbaImage img{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4)};
  for (int row = 0; row < kSize; ++row) {
    for (int col = 0; col < kSize; ++col) {
      std::uint8_t* px = &img.pixels[(row * kSize + col) * 4];
      double d = std::hypot(col - kCentre, row - kCentre);
      if (d < kRadius) {
        // t runs from 0 at the centre to just below 1 at the rim. At distance 5 it is 0.5, so red
        // is 108 + 0.5 * 54 = 135 and alpha is 216.
        double t = d / kRadius;
        for (int c = 0; c < 3; ++c) px[c] = std::uint8_t(kDisc[c] + t * (kRim[c] - kDisc[c]));
        px[3] = std::uint8_t(255 * (1 - 0.3 * t));
      } else {
        for (int c = 0; c < 3; ++c) px[c] = std::uint8_t(kBackground[c]);
        px[3] = 255;
      }
    }
  }
  return img;
}

}  // namespace kalmora
