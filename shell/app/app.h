#pragma once
// The application: built once from a builder and the program's context, it
// owns the event loop, the managed state, the window registry and the bridge.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "app/context.h"
#include "app/plugin.h"
#include "base/result.h"
#include "bridge/invocation.h"
#include "window/window.h"

namespace kalmora::shell {

struct AppCore;

// The shell's handle to the running application: cheap to copy, usable from
// any thread (main-thread-only calls say so).
class AppHandle {
 public:
  explicit AppHandle(AppCore* core) : core_(core) {}

  // The window with this label, or nothing (never built, destroyed, or its
  // build failed). Answered at once on any thread.
  std::optional<Window> get_window(const std::string& label) const;
  std::vector<std::string> window_labels() const;

  // From a task: returns once no window holds the label, that is once the
  // main thread has carried out the destruction asked for. On the main
  // thread, where a destroy takes effect at once, it returns at once.
  void wait_until_label_free(const std::string& label) const;

  // Reserves the label at once (refusing one in use) and has the main thread
  // create the window; does not wait for the creation.
  Result<Window> build_window(WindowSettings settings) const;

  // Delivers every event of that window to `handler`, on the main thread, for
  // as long as the window exists. Takes effect when the main thread next runs.
  void on_window_event(const std::string& label, WindowEventHandler handler) const;

  // The managed state of type T. Registered before the loop starts; a lookup
  // of a type never registered is a programming error that stops the process.
  template <class T>
  T& state() const {
    return *std::any_cast<std::shared_ptr<T>>(lookup_state(typeid(T)));
  }

  const AppContext& context() const;

 private:
  const std::any& lookup_state(std::type_index type) const;
  AppCore* core_;
};

// The program's handler of its own commands (names without "plugin:").
// Returns false for a name it does not know, leaving the call unanswered.
using InvokeHandler = std::function<bool(const AppHandle& app, Invocation inv)>;
using SetupHook = std::function<Status(const AppHandle& app)>;

class App {
 public:
  // Runs the setup hook once the loop has started, then the loop until the
  // last window is destroyed; then the process exits with status 0.
  [[noreturn]] void run();

  // For tests that drive the loop themselves: run the setup hook now.
  void start();
  // True once the last window has been destroyed.
  bool finished() const;
  AppHandle handle() const;

 private:
  friend class AppBuilder;
  explicit App(AppCore* core) : core_(core) {}
  AppCore* core_;
};

class AppBuilder {
 public:
  AppBuilder();

  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  template <class T>
  AppBuilder& manage(std::shared_ptr<T> value) {
    states_.emplace_back(std::type_index(typeid(T)), std::any(std::move(value)));
    return *this;
  }
  AppBuilder& invoke_handler(InvokeHandler handler);
  AppBuilder& setup(SetupHook hook);

  // The page-facing commands of every group the application will answer,
  // group by group: the shell's own groups, then the plugins added so far.
  std::vector<GroupCommands> page_commands() const;

  // Initialises the windowing toolkit on the calling (main) thread, then the
  // shell's own command groups and the plugins in their order. Without a
  // display the shell writes its own message and aborts.
  Result<App> build(AppContext context);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;  // the shell's own groups first
  std::vector<std::pair<std::type_index, std::any>> states_;
  InvokeHandler handler_;
  SetupHook setup_;
};

}  // namespace kalmora::shell
