/*
 * Runs the application inside the test process, with the test itself turning the main loop.
 * Waiting goes through wait_until, which dispatches events until a condition holds. Browser::eval
 * uses it to turn an asynchronous script answer into a return value, and the load check and
 * command calls are built on eval. The screen functions read the root window directly, so they see
 * what is displayed and not what a page reports.
 */
#include "e2e/support/harness.h"

#include <gtk/gtk.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "base/gobject_ptr.h"
#include "startup/app_main.h"

namespace kalmora::testing {

TempProfile::TempProfile(std::optional<std::string> dir) {
  if (dir) {
    path_ = *dir;
  } else {
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array.
    char tmpl[] = "/tmp/kalmora-e2e-XXXXXX";
    path_ = mkdtemp(tmpl);
    // Only a directory made here is deleted by the destructor; one passed in stays for a later
    // run.
    owned_ = true;
  }
  setenv("HOME", path_.c_str(), 1);
  // The GL shader cache would outlive the profile in the web processes.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  for (auto [var, sub] : {std::pair{"XDG_CONFIG_HOME", "/config"},
                          {"XDG_DATA_HOME", "/data"},
                          {"XDG_CACHE_HOME", "/cache"}}) {
    std::string p = path_ + sub;
    // Directories that already exist are no error, which lets an earlier profile be used again.
    std::filesystem::create_directories(p);
    setenv(var, p.c_str(), 1);
  }
}

TempProfile::~TempProfile() {
  // The error code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (owned_) std::filesystem::remove_all(path_, ec);
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so one that already holds succeeds even with a
  // timeout of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The iteration does not block, so the condition and the deadline are looked at even when no
    // event arrives. The short sleep keeps an idle wait from spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

void pump_for(std::chrono::milliseconds duration) {
  wait_until([] { return false; }, duration);
}

// The profile member is declared before the application, so the environment points at the profile
// when build_application runs. Destruction goes the other way round, and the directory is removed
// last.
Browser::Browser(std::optional<std::string> profile_dir)
    : profile_(std::move(profile_dir)), app_(build_application()) {
  app_.start();
}

shell::Result<nlohmann::json> Browser::eval(const std::string& label, const std::string& body,
                                            std::chrono::milliseconds timeout,
                                            const char* world) const {
  auto window = app().get_window(label);
  if (!window) return shell::Error{"no window " + label};
  std::optional<shell::Result<std::string>> out;
  window->evaluate_with_result(
      body, [&](shell::Result<std::string> r) { out = std::move(r); }, world);
  if (!wait_until([&] { return out.has_value(); }, timeout))
    return shell::Error{"timed out evaluating in " + label};
  if (!*out) return shell::Error{out->error()};
  // The last argument turns parse exceptions off: an answer that is not JSON gives a discarded
  // value instead of throwing.
  return nlohmann::json::parse(out->value(), nullptr, false);
}

bool Browser::wait_for_load(const std::string& label, std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  return wait_until(
      [&] {
        // Each evaluation gets at most 2 seconds and no more than what is left, so one that gets
        // no answer is tried again. With 500 ms left, it gets 500 ms.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !app().get_window(label)) return false;
        // The web view starts on about:blank, which is "complete" at once.
        auto state = eval(label,
                          "return location.href !== 'about:blank' && "
                          "document.readyState === 'complete'",
                          std::min(left, 2000ms));
        return state && state.value() == true;
      },
      timeout);
}

bool Browser::open_window(const std::string& label, shell::WebviewPage page) const {
  shell::WindowSettings settings;
  settings.label = label;
  settings.page = std::move(page);
  return app().build_window(settings) && wait_for_load(label);
}

nlohmann::json Browser::invoke(const std::string& label, const std::string& command,
                               const nlohmann::json& args) const {
  // Dumping the command as JSON gives a quoted and escaped script string, so ping with no
  // arguments becomes invoke("ping", {}). The catch turns a rejection into an ordinary answer,
  // leaving eval's own error for failed evaluations.
  std::string body = "try { return {ok: true, value: await window.__APP__.core.invoke(" +
                     nlohmann::json(command).dump() + ", " + args.dump() +
                     ")}; } catch (e) { return {ok: false, value: e}; }";
  auto r = eval(label, body);
  if (!r) return {{"ok", false}, {"value", "eval failed: " + r.error()}};
  return r.value();
}

void screenshot(const std::string& path) {
  GdkWindow* root = gdk_get_default_root_window();
  int w = gdk_window_get_width(root), h = gdk_window_get_height(root);
  auto pixbuf = shell::GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_get_from_window(root, 0, 0, w, h));
  if (pixbuf) gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", nullptr, nullptr);
}

unsigned screen_pixel(int x, int y) {
  auto pixbuf = shell::GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1));
  const guchar* p = gdk_pixbuf_get_pixels(pixbuf.get());
  // Packs red, green and blue from high to low: the bytes 18, 52, 86 give 0x123456.
  return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
}

}  // namespace kalmora::testing
