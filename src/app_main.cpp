/*
 * Starts the program in a fixed order: logging first, then a builder loaded with plugins, shared
 * state, the command handler and the setup hook, then the context, and last the build that
 * consumes it. The context is made on a separate thread, but the caller blocks until that thread
 * ends, so start-up stays sequential. A failed thread creation or build goes to shell::fatal.
 */
#include "src/app_main.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "config/app_context.h"
#include "shell/app.h"
#include "shell/fatal.h"
#include "src/app_plugins.h"
#include "src/app_state.h"
#include "src/dispatcher.h"
#include "src/logging.h"
#include "src/setup_app.h"

namespace kalmora {
namespace {

constexpr std::size_t CONTEXT_THREAD_STACK_SIZE = 8 * 1024 * 1024;

struct ContextJob {
  // Borrowed from the caller, which stays blocked in pthread_join while the thread reads it.
  const std::vector<shell::GroupCommands>& page_commands;
  std::optional<shell::AppContext> slot;
};

// Builds the application context on a thread with an 8 MiB stack, whatever
// the system's default thread stack is, and waits for it.
shell::AppContext build_context_on_own_thread(const std::vector<shell::GroupCommands>& commands) {
  ContextJob job{commands, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, CONTEXT_THREAD_STACK_SIZE);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        pthread_setname_np(pthread_self(), "app-context");
        auto* job = static_cast<ContextJob*>(p);
        context_thread_body(job->slot, job->page_commands);
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error number instead of setting errno, so strerror takes rc.
  if (rc != 0) {
    shell::fatal(
        (std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc)).c_str());
  }
  // The join must come before job.slot is read: job lives on this stack and the thread works on
  // it.
  pthread_join(thread, nullptr);
  return std::move(*job.slot);
}

}  // namespace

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
    shell::fatal(("KalmoraAI failed to launch: " + app.error()).c_str());
  }
  return std::move(app).value();
}

void app_main() { build_application().run(); }

}  // namespace kalmora
