#include "window/window_drag.h"

#include <gtk/gtk.h>

#include <cmath>
#include <string>

#include "threads/main_thread.h"
#include "window/window_registry.h"

// Last: Xlib's macros clash with the headers above.
#include <gdk/gdkx.h>

namespace kalmora::shell {
namespace {

constexpr const char* kDragKey = "kalmora-window-drag";

// One drag under way: the pointer's offset from the window's corner.
struct Drag {
  std::string label;
  GtkWidget* window;
  GdkSeat* seat;
  int dx, dy;
  gulong handlers[4];
};

bool primary_button_held(GdkDevice* pointer, GdkWindow* window) {
  GdkModifierType mask{};
  gdk_device_get_state(pointer, window, nullptr, &mask);
  return (mask & GDK_BUTTON1_MASK) != 0;
}

void end_drag(Drag* drag) {
  for (gulong id : drag->handlers) g_signal_handler_disconnect(drag->window, id);
  g_object_set_data(G_OBJECT(drag->window), kDragKey, nullptr);
  gdk_seat_ungrab(drag->seat);
  delete drag;
}

gboolean on_drag_motion_notify_event(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* drag = static_cast<Drag*>(data);
  if (!(event->state & GDK_BUTTON1_MASK)) {
    end_drag(drag);
    return TRUE;
  }
  if (NativeWindow* n = WindowRegistry::instance().native(drag->label))
    place_window_at(*n, int(std::lround(event->x_root)) - drag->dx,
                    int(std::lround(event->y_root)) - drag->dy);
  return TRUE;
}

gboolean on_drag_button_release_event(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button == GDK_BUTTON_PRIMARY) end_drag(static_cast<Drag*>(data));
  return TRUE;
}

gboolean on_drag_grab_broken_event(GtkWidget*, GdkEvent*, gpointer data) {
  end_drag(static_cast<Drag*>(data));
  return FALSE;
}

void on_drag_window_destroy(GtkWidget*, gpointer data) { end_drag(static_cast<Drag*>(data)); }

}  // namespace

void start_window_drag(const std::string& label) {
  main_thread::assert_current(__func__);
  NativeWindow* native = WindowRegistry::instance().native(label);
  if (!native) return;
  NativeWindow& n = *native;
  GdkWindow* gdk = n.window ? gtk_widget_get_window(n.window) : nullptr;
  if (!gdk || g_object_get_data(G_OBJECT(n.window), kDragKey)) return;
  GdkDisplay* display = gtk_widget_get_display(n.window);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer || !primary_button_held(pointer, gdk)) return;
  double px = 0, py = 0;
  gdk_device_get_position_double(pointer, nullptr, &px, &py);
  if (!GDK_IS_X11_DISPLAY(display)) {
    // Elsewhere a program cannot place its windows: the system moves it.
    gtk_window_begin_move_drag(GTK_WINDOW(n.window), GDK_BUTTON_PRIMARY, int(px), int(py),
                               GDK_CURRENT_TIME);
    return;
  }
  // Moved by the program rather than by the window manager, so every step
  // is a move event of the window's own (a window manager reports only where
  // its move ended).
  if (gdk_seat_grab(seat, gdk, GDK_SEAT_CAPABILITY_ALL_POINTING, FALSE, nullptr, nullptr, nullptr,
                    nullptr) != GDK_GRAB_SUCCESS)
    return;
  // Released before the grab took hold: no release will come now.
  if (!primary_button_held(pointer, gdk)) {
    gdk_seat_ungrab(seat);
    return;
  }
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(n.window), &x, &y);
  auto* drag =
      new Drag{label, n.window, seat, int(std::lround(px)) - x, int(std::lround(py)) - y, {}};
  g_object_set_data(G_OBJECT(n.window), kDragKey, drag);
  drag->handlers[0] = g_signal_connect(n.window, "motion-notify-event",
                                       G_CALLBACK(on_drag_motion_notify_event), drag);
  drag->handlers[1] = g_signal_connect(n.window, "button-release-event",
                                       G_CALLBACK(on_drag_button_release_event), drag);
  drag->handlers[2] =
      g_signal_connect(n.window, "grab-broken-event", G_CALLBACK(on_drag_grab_broken_event), drag);
  drag->handlers[3] =
      g_signal_connect(n.window, "destroy", G_CALLBACK(on_drag_window_destroy), drag);
}

}  // namespace kalmora::shell
