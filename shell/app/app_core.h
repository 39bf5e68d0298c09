#pragma once
// The shell's own view of the running application (internal to shell/).

#include <webkit2/webkit2.h>

#include <any>
#include <atomic>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "app/app.h"
#include "app/context.h"
#include "app/plugin.h"
#include "base/gobject_ptr.h"

namespace kalmora::shell {

struct AppCore {
  AppContext context;
  std::vector<std::unique_ptr<Plugin>> plugins;  // shell groups first, then the program's
  std::map<std::type_index, std::any> states;
  InvokeHandler handler;
  SetupHook setup;
  GObjectPtr<WebKitWebContext> web_context;
  std::atomic<bool> finished{false};
  bool setup_done = false;

  AppHandle handle() { return AppHandle(this); }
  Plugin* plugin_for(std::string_view group) const;
};

// Main thread: builds the GTK window and web view of a reserved label.
void create_native_window(AppCore& core, const WindowSettings& settings);

}  // namespace kalmora::shell
