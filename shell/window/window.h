#pragma once
// Web-view windows: the settings a window is built with, its events, and the
// handle through which any thread addresses a window by its label.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "base/result.h"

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

// An opaque colour, 8 bits a channel.
struct RgbColour {
  std::uint8_t red = 0, green = 0, blue = 0;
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
  // On an application page: shares one web process with the other windows
  // on application pages that ask for it. Ignored for outside pages, which
  // always get a process of their own.
  bool shared_process = false;
  // With shared_process: its web view refuses to leave the application
  // origin for the web (see shared_process.h) and hands each address it
  // refused here, on the main thread; this must not destroy the window
  // before it returns.
  std::function<void(const std::string& address)> on_leave_app_origin;
  // Draws the page with WebKit's default policy (accelerated compositing).
  // Without it, the page is painted on the CPU, WebGL included, with none of
  // the buffers a composited view keeps, tens of MiB each; but back faces are
  // then drawn too (backface-visibility is ignored), so only pages that look
  // the same either way may go without.
  bool composited = true;
  // Destroyed together with the transient_for window; a build that the main
  // thread carries out after that window is gone is dropped, its label freed.
  bool destroy_with_parent = false;
  // Keeps the window at the position and size last asked for (here or by
  // set_position and set_size): asked for again after each mapping and after
  // the window manager moves or resizes the window on its own, except while
  // it is fullscreen.
  bool keep_placement = false;
  // What the window and its web view show where the page has not painted
  // (before its first frame); the toolkit's own colours otherwise. Once a
  // document of another origin than the application's is in, its web view
  // shows the web's white wherever that document sets no background.
  std::optional<RgbColour> background;
  // The web view shows `page` and nothing else: every other navigation of it
  // is refused, and scripts are evaluated in it, and overlay regions taken
  // from it, only while it shows that page.
  bool keep_page = false;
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
  // Moves the window with the pointer while the primary button stays held;
  // nothing when it is already released (a quick click).
  void start_dragging() const;
  // Asks the window to close, as its close button would (CloseRequested first).
  void close() const;
  // Removes the window for good, without a close request. The label is free
  // again once the main thread has carried this out.
  void destroy() const;
  // Runs a script in the window's web view, without waiting for it.
  void eval(std::string script) const;
  // Runs a script in the window's page once its document has loaded, and
  // again in each document the page loads later, until a script under the
  // same key replaces it; without waiting. Scripts run in the order they
  // were last set, so each document of the page is told the latest of each.
  void eval_standing(std::string key, std::string script) const;

  // Main thread only: runs `body` as the body of an async function in the
  // page's world and hands its awaited result, as JSON text, to `done` (a
  // thrown error as the Error's message). For tests and tools.
  void evaluate_with_result(const std::string& body, std::function<void(Result<std::string>)> done,
                            const char* world = nullptr) const;

 private:
  std::string label_;
};

}  // namespace kalmora::shell
