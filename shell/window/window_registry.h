#pragma once
// The windows of the application by label. A label is taken from the moment a
// build reserves it until the main thread has destroyed the window.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "threads/mutex.h"
#include "window/placement.h"
#include "window/window.h"

namespace kalmora::shell {

// The live GTK objects of one window. Main thread only.
struct NativeWindow {
  GtkWidget* window = nullptr;  // the toplevel; GTK owns it
  WebKitWebView* webview = nullptr;
  std::vector<WindowEventHandler> handlers;
  PhysicalPosition last_position;
  PhysicalSize last_size;
  bool has_geometry = false;
  std::string transient_parent;             // label of the window this one stays above
  std::vector<GdkRectangle> overlay_boxes;  // page regions children must leave uncovered
  HeldPlacement placement;
  std::string kept_page;                    // the one address a kept page may show, or ""
};

class WindowRegistry {
 public:
  static WindowRegistry& instance();

  // Takes the label, or fails when a window already holds it.
  Status reserve(const std::string& label);
  bool contains(const std::string& label) const;
  std::vector<std::string> labels() const;

  // Main thread only. The entry stays valid until `remove` on the main thread.
  NativeWindow* native(const std::string& label);
  // Main thread only: frees the label; returns how many windows remain.
  std::size_t remove(const std::string& label);
  // Not on the main thread: returns once no window holds the label.
  void wait_until_free(const std::string& label) const;

 private:
  mutable Mutex mutex_;
  mutable std::condition_variable freed_;
  std::map<std::string, std::unique_ptr<NativeWindow>> entries_ KALMORA_GUARDED_BY(mutex_);
};

}  // namespace kalmora::shell
