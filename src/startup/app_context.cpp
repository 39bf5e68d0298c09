/*
 * Fills the shell's context from compiled-in constants and the declared page commands. The page
 * server it installs is a callback that looks each path it is given up in the embedded pages.
 */
#include "startup/app_context.h"

#include <cstdio>
#include <cstdlib>

#include "bridge/authority.h"
#include "fatal/fatal.h"
#include "pages/page_assets.h"
#include "program/capability.h"
#include "program/product.h"
#include "program/window_icon.h"

namespace kalmora {

shell::AppContext app_context(const std::vector<shell::GroupCommands>& page_commands) {
  shell::AppContext ctx;
  ctx.config.product_name = std::string(product::kProductName);
  ctx.config.identifier = std::string(product::kIdentifier);
  ctx.config.global_api_object = true;

  // The page server adds no nonces or hashes: the policy admits inline code.
  std::string csp(product::kContentSecurityPolicy);
  // The policy is captured by value, because the callback outlives this function's locals.
  ctx.assets = [csp](std::string_view path) {
    ServedAsset a = lookup_page_asset(path, csp);
    return shell::ServedResource{std::move(a.bytes), std::move(a.content_type), std::move(a.csp)};
  };
  ctx.default_window_icon = default_window_icon();

  auto version = shell::parse_semver(product::kVersion);
  if (!version) {
    kalmora::fatal(("invalid version text '" + std::string(product::kVersion) + "'").c_str());
  }
  // Reads the product name back from the configuration, so that must be set first.
  ctx.package_info = {ctx.config.product_name, *version, std::string(product::kPackageName)};
  ctx.authority =
      std::make_shared<const shell::CommandAuthority>(browser_capability(page_commands));
  ctx.page_api_scripts = shell::bundled_page_api_scripts();
  return ctx;
}

// The slot is written without a lock: join the thread before reading it, and keep both references
// alive until then.
void context_thread_body(std::optional<shell::AppContext>& slot,
                         const std::vector<shell::GroupCommands>& page_commands) {
  slot = app_context(page_commands);
}

}  // namespace kalmora
