#pragma once
// The default window icon: a violet disc, light at the rim and deep at the
// centre, on the pages' dark background.

#include "app/context.h"

namespace kalmora {

shell::RgbaImage default_window_icon();

}  // namespace kalmora
