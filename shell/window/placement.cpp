/*
 * Records where a window was last asked to be and asks again when the window manager leaves it
 * elsewhere. Each request updates the window's HeldPlacement before it goes to GTK; a later idle
 * check compares the real rectangle with that record and spends a limited number of retries on
 * restoring it. All of it runs on the main thread.
 */
#include "window/placement.h"

#include <algorithm>

#include "threads/main_thread.h"
#include "window/window_registry.h"

namespace kalmora::shell {
namespace {

// Requests remembered while the window is on its way.
constexpr std::size_t kRequestsKept = 16;
// Times the placement is asked for again before giving in to a window
// manager that keeps refusing it.
constexpr int kRetries = 3;

// Stores the whole wanted rectangle, not just the half that changed: a move to 10,20 followed by a
// resize to 300x200 adds {10,20, 300x200}. Each new request also refills the retries.
void remember(HeldPlacement& held) {
  if (!held.enabled) return;
  held.requested.push_back(held.wanted);
  if (held.requested.size() > kRequestsKept) held.requested.pop_front();
  held.retries_left = kRetries;
}

HeldPlacement::Rect actual(GtkWindow* window) {
  HeldPlacement::Point position, size;
  gtk_window_get_position(window, &position.x, &position.y);
  gtk_window_get_size(window, &size.x, &size.y);
  return {position, size};
}

bool is_fullscreen(GtkWidget* widget) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

void check_placement(NativeWindow& n) {
  HeldPlacement& held = n.placement;
  if (!held.enabled || !n.window || !gtk_widget_get_mapped(n.window) || is_fullscreen(n.window))
    return;
  GtkWindow* window = GTK_WINDOW(n.window);
  const HeldPlacement::Rect now = actual(window);
  // What the window should be: what was asked for, the rest as it is.
  const HeldPlacement::Rect want{held.wanted.position ? held.wanted.position : now.position,
                                 held.wanted.size ? held.wanted.size : now.size};
  // Once the window has arrived, the history is dropped, so finding it at an older spot later
  // counts as a displacement.
  if (now == want) {
    held.requested.clear();
    held.retries_left = kRetries;
    return;
  }
  // With moves to 10,0 and then 20,0 requested, a window seen at 10,0 is still catching up and is
  // left alone. An unset half matches anything.
  const bool on_its_way =
      std::any_of(held.requested.begin(), held.requested.end(), [&](const HeldPlacement::Rect& r) {
        return (!r.position || r.position == now.position) && (!r.size || r.size == now.size);
      });
  if (on_its_way || held.retries_left == 0) return;
  --held.retries_left;
  // Calls GTK directly, because place_window_at would refill retries_left and the attempts would
  // never run out.
  if (want.position != now.position) gtk_window_move(window, want.position->x, want.position->y);
  if (want.size != now.size) gtk_window_resize(window, want.size->x, want.size->y);
}

}  // namespace

void place_window_at(NativeWindow& n, int x, int y) {
  main_thread::assert_current(__func__);
  n.placement.wanted.position = HeldPlacement::Point{x, y};
  remember(n.placement);
  gtk_window_move(GTK_WINDOW(n.window), x, y);
}

void size_window_to(NativeWindow& n, int width, int height) {
  main_thread::assert_current(__func__);
  n.placement.wanted.size = HeldPlacement::Point{width, height};
  remember(n.placement);
  gtk_window_resize(GTK_WINDOW(n.window), width, height);
}

void hold_initial_placement(NativeWindow& n, std::optional<HeldPlacement::Point> position,
                            std::optional<HeldPlacement::Point> size) {
  main_thread::assert_current(__func__);
  n.placement.wanted = {position, size};
  remember(n.placement);
}

void check_placement_soon(const std::string& label) {
  main_thread::assert_current(__func__);
  NativeWindow* n = WindowRegistry::instance().native(label);
  if (!n || !n->placement.enabled || n->placement.check_scheduled) return;
  // Many configure events in a row share one pending check.
  n->placement.check_scheduled = true;
  // After the events already received: a state change that comes with a
  // configure (fullscreen) is known by then.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        // Looked up again by label, since the window may be gone by the time the idle callback
        // runs.
        if (NativeWindow* w = WindowRegistry::instance().native(*static_cast<std::string*>(data))) {
          w->placement.check_scheduled = false;
          check_placement(*w);
        }
        return G_SOURCE_REMOVE;
      },
      new std::string(label), [](gpointer data) { delete static_cast<std::string*>(data); });
}

}  // namespace kalmora::shell
