/*
 * Assembles the shell application and runs it. app_main calls build_application, which sets up
 * logging first, hands the builder its plugins, state, command handler and setup hook, and then
 * has the context built on a separate thread. The builder's page commands go into that context,
 * and the finished context goes into build, so these steps cannot change places.
 */
#include "startup/app_main.h"

#include <memory>
#include <optional>
#include <vector>

#include "app/app.h"
#include "commands/dispatcher.h"
#include "fatal/fatal.h"
#include "plugins/dialog.h"
#include "plugins/opener.h"
#include "plugins/os.h"
#include "startup/app_context.h"
#include "startup/logging.h"
#include "startup/setup_app.h"
#include "state/app_state.h"
#include "threads/large_stack_thread.h"

namespace kalmora {
namespace {

constexpr std::size_t CONTEXT_THREAD_STACK_SIZE = 8 * 1024 * 1024;

// Builds the application context on a thread with an 8 MiB stack, whatever
// the system's default thread stack is, and waits for it.
shell::AppContext build_context_on_own_thread(const std::vector<shell::GroupCommands>& commands) {
  // Empty until the thread's body fills it. The join comes before slot is read and before either
  // captured reference goes out of scope, so no lock is needed here.
  std::optional<shell::AppContext> slot;
  LargeStackThread("app-context", CONTEXT_THREAD_STACK_SIZE, [&slot, &commands] {
    context_thread_body(slot, commands);
  }).join();
  // context_thread_body must have filled slot by now: dereferencing an empty optional is undefined
  // behaviour.
  return std::move(*slot);
}

}  // namespace

std::vector<std::unique_ptr<shell::Plugin>> app_plugins() {
  std::vector<std::unique_ptr<shell::Plugin>> plugins;
  plugins.push_back(std::make_unique<shell::DialogPlugin>());
  plugins.push_back(std::make_unique<shell::OpenerPlugin>());
  plugins.push_back(std::make_unique<shell::OsPlugin>());
  return plugins;
}

shell::App build_application() {
  init_logging_from_env();

  shell::AppBuilder builder;
  for (auto& plugin : app_plugins()) builder.plugin(std::move(plugin));
  builder.manage(std::make_shared<AppState>());
  builder.invoke_handler(invoke_handler);
  builder.setup(setup_app);

  shell::AppContext context = build_context_on_own_thread(builder.page_commands());
  auto app = builder.build(std::move(context));
  if (!app) {
    kalmora::fatal(("KalmoraAI failed to launch: " + app.error()).c_str());
  }
  return std::move(app).value();
}

void app_main() { build_application().run(); }

}  // namespace kalmora
