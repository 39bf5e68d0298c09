/*
 * Builds the one application of the process, runs its GTK main loop and gives other code a handle
 * to it. The builder collects plugins, states and hooks; build initialises GTK and moves them into
 * a core that is never freed, so handles and queued callbacks can hold a plain pointer to it.
 * Creating native windows and attaching event handlers is posted to the main loop, while label
 * checks and reservations go straight to the window registry.
 */
#include "app/app.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "app/app_core.h"
#include "fatal/fatal.h"
#include "groups/shell_groups.h"
#include "threads/main_thread.h"
#include "webview/render_node.h"
#include "webview/webview.h"
#include "window/window_registry.h"

namespace kalmora::shell {
namespace {

// Set by the first build that gets past GTK initialisation and not cleared again; a later build is
// refused because of it.
AppCore* g_core = nullptr;

void install_default_icon(const RgbaImage& icon) {
  // Four bytes per pixel without row padding, so a 32 x 32 icon must have exactly 4096 bytes.
  // Other sizes are ignored and no default icon is set.
  if (icon.width <= 0 || icon.pixels.size() != std::size_t(icon.width * icon.height * 4)) return;
  GBytesPtr bytes(g_bytes_new(icon.pixels.data(), icon.pixels.size()));
  auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
  gtk_window_set_default_icon(pixbuf.get());
}

void run_setup(AppCore& core) {
  if (core.setup_done) return;
  // Set before the hook is called, so the hook runs once even if both start() and run() are used
  // or the hook itself gets here again.
  core.setup_done = true;
  if (!core.setup) return;
  Status status = core.setup(core.handle());
  if (!status) {
    fatal(("Failed to setup app: " + status.error()).c_str());
  }
}

}  // namespace

// The first match wins, and the shell's own groups come first in the list. The core keeps
// ownership of the result.
Plugin* AppCore::plugin_for(std::string_view group) const {
  for (auto& p : plugins)
    if (p->group() == group) return p.get();
  return nullptr;
}

// ---- AppHandle -------------------------------------------------------------

std::optional<Window> AppHandle::get_window(const std::string& label) const {
  if (!WindowRegistry::instance().contains(label)) return std::nullopt;
  return Window(label);
}

std::vector<std::string> AppHandle::window_labels() const {
  return WindowRegistry::instance().labels();
}

void AppHandle::wait_until_label_free(const std::string& label) const {
  // Waiting here on the main thread would block the very thread that has to carry out the
  // destruction.
  if (main_thread::is_current()) return;
  WindowRegistry::instance().wait_until_free(label);
}

Result<Window> AppHandle::build_window(WindowSettings settings) const {
  // Reserving before posting means a second call with the same label fails at once, even though no
  // native window exists yet.
  Status reserved = WindowRegistry::instance().reserve(settings.label);
  if (!reserved) return Error{reserved.error()};
  // Must be made before the settings are moved into the lambda below, as it needs their label.
  Window window(settings.label);
  AppCore* core = core_;
  main_thread::post(
      [core, settings = std::move(settings)] { create_native_window(*core, settings); });
  return window;
}

void AppHandle::on_window_event(const std::string& label, WindowEventHandler handler) const {
  auto post = [label, handler = std::move(handler)]() mutable {
    // The window is looked up when the callback runs, not when it is posted. If it has no native
    // window by then, the handler is dropped.
    if (NativeWindow* n = WindowRegistry::instance().native(label)) n->handlers.push_back(handler);
  };
  // Always a message to the loop, even from the main thread: the handler
  // takes effect when the loop next runs.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        // Removing the source also triggers the destroy callback below, which frees the
        // heap-allocated function.
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(post)),
      [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

const AppContext& AppHandle::context() const { return core_->context; }

const std::any& AppHandle::lookup_state(std::type_index type) const {
  auto it = core_->states.find(type);
  if (it == core_->states.end()) {
    // Relies on fatal not returning, as the end iterator is dereferenced below.
    fatal((std::string("state of type ") + type.name() + " was never registered").c_str());
  }
  return it->second;
}

// ---- App -------------------------------------------------------------------

void App::start() { run_setup(*core_); }

bool App::finished() const { return core_->finished; }

AppHandle App::handle() const { return core_->handle(); }

void App::run() {
  // Queued before gtk_main, so the hook first runs when the loop is already turning.
  g_idle_add(
      [](gpointer p) -> gboolean {
        run_setup(*static_cast<AppCore*>(p));
        return G_SOURCE_REMOVE;
      },
      core_);
  gtk_main();
  std::fflush(nullptr);
  std::exit(0);
}

// ---- AppBuilder ------------------------------------------------------------

AppBuilder::AppBuilder() : plugins_(shell_command_groups()) {}

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

// Call it before build, which moves the plugins out of the builder.
std::vector<GroupCommands> AppBuilder::page_commands() const {
  std::vector<GroupCommands> out;
  for (const auto& p : plugins_) out.push_back({p->group(), p->commands()});
  return out;
}

Result<App> AppBuilder::build(AppContext context) {
  paint_on_cpu_without_gpu();
  if (!gtk_init_check(nullptr, nullptr)) {
    fatal("kalmora shell: cannot open a display (is DISPLAY set?)");
  }
  main_thread::claim();
  if (g_core) return Error{"the application is already built"};

  auto* core = new AppCore;  // lives until exit, like the process's windows
  core->context = std::move(context);
  // emplace does not replace an entry, so a type registered twice keeps its first value.
  for (auto& s : states_) core->states.emplace(s.first, std::move(s.second));
  core->handler = std::move(handler_);
  core->setup = std::move(setup_);
  core->plugins = std::move(plugins_);
  g_core = core;

  g_set_prgname(core->context.package_info.package_name.c_str());
  g_set_application_name(core->context.config.product_name.c_str());
  install_default_icon(core->context.default_window_icon);
  core->web_context = GObjectPtr<WebKitWebContext>::adopt(create_web_context(*core));

  AppHandle handle = core->handle();
  // Comes last so that plugins find the context, states and web context in place. The first
  // failure ends the build and the remaining plugins are not initialised.
  for (auto& p : core->plugins) {
    Status s = p->init(handle);
    if (!s) return Error{"plugin " + p->group() + ": " + s.error()};
  }
  return App(core);
}

}  // namespace kalmora::shell
