/*
 * Builds the application's web context and its web views. create_web_context ties the on-disk data
 * store to the context and registers the application scheme on it. create_webview then fills a
 * fresh user content manager with document-start scripts and message channels before the view
 * exists, so they are in place for its first document. The window facts and plugin globals go into
 * the page's own world ahead of the page API; the bridge, overlay and secret scripts go into an
 * isolated one.
 */
#include "webview/webview.h"

#include <nlohmann/json.hpp>

#include "app/app_core.h"
#include "base/json_text.h"
#include "bridge/bridge.h"
#include "origin/app_document.h"
#include "origin/scheme.h"
#include "secrets/secret_channel.h"
#include "threads/main_thread.h"
#include "webview/shared_process.h"
#include "window/overlay.h"

namespace kalmora::shell {
namespace {

// Runs `source` at document start in the top frame only, so subframes do not get it. A null
// `world` means the page's own world.
void add_script(WebKitUserContentManager* ucm, const std::string& source, const char* world) {
  if (source.empty()) return;
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  // The manager keeps its own reference, so the one from the constructor is dropped here.
  webkit_user_script_unref(script);
}

// Read-only facts about the page's own window, for the page API scripts.
std::string window_globals(const std::string& label, const std::string& window_label) {
  nlohmann::json facts = {{"label", window_label}, {"webview", label}};
  return frozen_global_script("__KALMORA_WINDOW__", facts);
}

}  // namespace

WebKitWebContext* create_web_context(AppCore& core) {
  const std::string& name = core.context.package_info.package_name;
  GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), name.c_str(), nullptr));
  GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), name.c_str(), nullptr));
  auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager.get());
  register_app_scheme(context, core.context.assets);
  return context;
}

WebKitWebView* create_webview(AppCore& core, const std::string& label,
                              const std::string& window_label, bool shared_process,
                              bool composited) {
  main_thread::assert_current(__func__);
  auto ucm = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());

  // Scripts run in the order they are added, so these globals exist before the page API scripts
  // start. They form a single source: a syntax error in one plugin's text would keep the window
  // facts from being set too.
  std::string globals = window_globals(label, window_label);
  for (auto& plugin : core.plugins) globals += plugin->page_globals_script();
  add_script(ucm.get(), globals, nullptr);
  if (core.context.config.global_api_object)
    for (auto& script : core.context.page_api_scripts) add_script(ucm.get(), script, nullptr);
  // Read once: every tab window gets the same isolated-world scripts.
  static const std::string relay = bridge_facts_script() + embedded_shell_script("relay.js");
  static const std::string overlay = embedded_shell_script("overlay.js");
  static const std::string secret = secret_facts_script() + embedded_shell_script("secret.js");
  add_script(ucm.get(), relay, kBridgeWorld);
  add_script(ucm.get(), overlay, kBridgeWorld);
  add_script(ucm.get(), secret, kBridgeWorld);
  attach_bridge(core, ucm.get(), label, window_label);
  attach_overlay_channel(ucm.get(), window_label);
  attach_secret_channel(core, ucm.get());

  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  // A composited view keeps WebKit's own policy, as other WebKitGTK browsers
  // do: only it culls back faces and keeps every 3D effect right.
  if (!composited)
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Null while the shared process has no member. That view then starts from the core's context and
  // joins below, so that later views can relate to it. A related view takes its context from its
  // relative, which is why none is passed for it.
  WebKitWebView* relative = shared_process ? shared_process_member() : nullptr;
  auto* view = WEBKIT_WEB_VIEW(
      relative ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relative,
                              "user-content-manager", ucm.get(), "settings", settings.get(), nullptr)
               : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", core.web_context.get(),
                              "user-content-manager", ucm.get(), "settings", settings.get(),
                              nullptr));
  track_app_documents(view);
  if (shared_process) join_shared_process(view);
  return view;
}

}  // namespace kalmora::shell
