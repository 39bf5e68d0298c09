#pragma once
// Key and pointer input delivered to a web view as the windowing system
// delivers it to the focused window (GDK events, not DOM events), so the
// page's own handlers and the engine's default actions both run. Nothing goes
// through the shared display, where other windows may have the focus.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "window/window_registry.h"

namespace kalmora::testing {

inline GtkWidget* webview_widget(const std::string& label) {
  shell::NativeWindow* n = shell::WindowRegistry::instance().native(label);
  return n ? GTK_WIDGET(n->webview) : nullptr;
}

// A key press and release delivered to the web view of `label`.
inline void press_key_in(const std::string& label, guint keyval,
                         GdkModifierType mods = GdkModifierType(0)) {
  GtkWidget* view = webview_widget(label);
  ASSERT_NE(view, nullptr);
  gtk_widget_grab_focus(view);
  GdkWindow* window = gtk_widget_get_window(view);
  GdkDisplay* display = gdk_window_get_display(window);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 code = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                        &count)) {
    code = guint16(keys[0].keycode);
    g_free(keys);
  }
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = mods;
    event->key.keyval = keyval;
    event->key.hardware_keycode = code;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_widget_event(view, event);
    gdk_event_free(event);
  }
}

namespace detail {
inline GdkEvent* pointer_event(GtkWidget* view, GdkEventType type, double x, double y) {
  GdkWindow* window = gtk_widget_get_window(view);
  GdkDisplay* display = gdk_window_get_display(window);
  GdkEvent* event = gdk_event_new(type);
  int ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  if (type == GDK_MOTION_NOTIFY) {
    event->motion.window = GDK_WINDOW(g_object_ref(window));
    event->motion.time = GDK_CURRENT_TIME;
    event->motion.x = x;
    event->motion.y = y;
    event->motion.x_root = ox + x;
    event->motion.y_root = oy + y;
    event->motion.state = 0;
  } else {
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.x_root = ox + x;
    event->button.y_root = oy + y;
    event->button.button = 1;
    event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
  }
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
  return event;
}
}  // namespace detail

// Moves the pointer to (x, y) of the web view of `label`, in CSS pixels of
// the top document.
inline void move_pointer_in(const std::string& label, double x, double y) {
  GtkWidget* view = webview_widget(label);
  ASSERT_NE(view, nullptr);
  GdkEvent* event = detail::pointer_event(view, GDK_MOTION_NOTIFY, x, y);
  gtk_widget_event(view, event);
  gdk_event_free(event);
}

// A primary-button click at (x, y) of the web view of `label`.
inline void click_in(const std::string& label, double x, double y) {
  GtkWidget* view = webview_widget(label);
  ASSERT_NE(view, nullptr);
  move_pointer_in(label, x, y);
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = detail::pointer_event(view, type, x, y);
    gtk_widget_event(view, event);
    gdk_event_free(event);
  }
}

}  // namespace kalmora::testing
