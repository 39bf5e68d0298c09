#pragma once
// Keeping a window where the program put it. A window manager places a newly
// mapped window as it sees fit (openbox pushes one that reaches past a screen
// edge back inside) and may move it later on its own. A window built with
// `keep_placement` is put back at the position and size last asked for after
// each mapping and after each such move, except while it is fullscreen.
// Main thread only.

#include <gtk/gtk.h>

#include <deque>
#include <optional>
#include <string>

namespace kalmora::shell {

struct NativeWindow;

// What a window was last asked to be, in logical pixels.
struct HeldPlacement {
  struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
  };
  struct Rect {
    std::optional<Point> position, size;
    bool operator==(const Rect&) const = default;
  };
  bool enabled = false;
  Rect wanted;
  // Asked for since the window was last where wanted; a window at one of
  // these is on its way, not moved by the window manager.
  std::deque<Rect> requested;
  int retries_left = 0;
  bool check_scheduled = false;
};

// Move or resize the window, remembering what was asked for.
void place_window_at(NativeWindow& n, int x, int y);
void size_window_to(NativeWindow& n, int width, int height);

// Remembers the placement of a window not yet shown, which the toolkit
// applies when it maps the window.
void hold_initial_placement(NativeWindow& n, std::optional<HeldPlacement::Point> position,
                            std::optional<HeldPlacement::Point> size);

// Looks at the window once pending events are handled and, when it has been
// put elsewhere, asks for its placement again. Called when the window is
// mapped, configured or changes state.
void check_placement_soon(const std::string& label);

}  // namespace kalmora::shell
