#pragma once
// Web-view windows: the settings a window is built with, its events, and the
// handle through which any thread addresses a window by its label.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "shell/result.h"

namespace kalmora::shell {

struct PhysicalPosition {
  std::int32_t x = 0, y = 0;
};
struct PhysicalSize {
  std::uint32_t width = 0, height = 0;
};
struct LogicalPosition {
  double x = 0, y = 0;
};
struct LogicalSize {
  double width = 0, height = 0;
};

// What a window's web view loads: a path on the application origin (such as
// "shell.html") or an outside absolute URL.
struct WebviewPage {
  enum class Kind { App, External };
  Kind kind = Kind::App;
  std::string value;
  static WebviewPage app(std::string path) { return {Kind::App, std::move(path)}; }
  static WebviewPage external(std::string url) { return {Kind::External, std::move(url)}; }
};

struct WindowSettings {
  std::string label;  // also the label of its web view
  WebviewPage page;
  std::string title;
  std::optional<LogicalSize> inner_size;
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalPosition> position;
  bool centered = false;
  bool decorations = true;
  bool visible = true;
  bool focused = true;
  bool skip_taskbar = false;
  bool resizable = true;
  // Label of a window this one stays above (no own stacking otherwise).
  std::optional<std::string> transient_for;
};

struct WindowEvent {
  enum class Kind {
    Moved,
    Resized,
    CloseRequested,
    Destroyed,
    Focused,
    Unfocused,
    ScaleFactorChanged,
    ThemeChanged,
    EnteredFullscreen,
    LeftFullscreen,
  };
  Kind kind;
  PhysicalPosition position;  // Moved
  PhysicalSize size;          // Resized
};

using WindowEventHandler = std::function<void(const WindowEvent&)>;

class AppHandle;

// A window addressed by label. Cheap to copy; usable from any thread. Changes
// are handed to the main thread in request order without waiting; queries
// wait for the main thread's answer. A handle whose window is gone gives
// errors for queries and ignores changes.
class Window {
 public:
  Window(std::string label) : label_(std::move(label)) {}
  const std::string& label() const { return label_; }

  Result<PhysicalPosition> outer_position() const;
  Result<PhysicalPosition> inner_position() const;
  Result<PhysicalSize> inner_size() const;
  Result<PhysicalSize> outer_size() const;
  Result<double> scale_factor() const;
  Result<bool> is_visible() const;
  Result<bool> is_maximized() const;
  Result<bool> is_minimized() const;
  Result<bool> is_focused() const;
  Result<bool> is_fullscreen() const;
  Result<bool> is_decorated() const;
  Result<bool> is_resizable() const;
  Result<bool> is_always_on_top() const;
  Result<bool> is_closable() const;
  // Whether the window takes input.
  Result<bool> is_enabled() const;
  Result<std::string> title() const;
  Result<std::string> url() const;

  void set_position(LogicalPosition p) const;
  void set_size(LogicalSize s) const;
  void set_title(std::string title) const;
  void set_fullscreen(bool on) const;
  void show() const;
  void hide() const;
  void focus() const;
  void center() const;
  void minimize() const;
  void maximize() const;
  void unmaximize() const;
  void toggle_maximize() const;
  // Starts an interactive move with the primary button, as from the last press.
  void start_dragging() const;
  // Asks the window to close, as its close button would (CloseRequested first).
  void close() const;
  // Removes the window for good, without a close request. The label is free
  // again once the main thread has carried this out.
  void destroy() const;
  // Runs a script in the window's web view, without waiting for it.
  void eval(std::string script) const;

  // Main thread only: runs `body` as the body of an async function in the
  // page's world and hands its awaited result, as JSON text, to `done` (a
  // thrown error as the Error's message). For tests and tools.
  void evaluate_with_result(const std::string& body, std::function<void(Result<std::string>)> done,
                            const char* world = nullptr) const;

 private:
  std::string label_;
};

}  // namespace kalmora::shell
