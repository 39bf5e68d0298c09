/*
 * Builds a new list on each call; the caller owns the plugins, and build_application moves them
 * into the builder in this order.
 */
#include "src/app_plugins.h"

#include "shell/plugins/dialog.h"
#include "shell/plugins/opener.h"
#include "shell/plugins/os.h"

namespace kalmora {

std::vector<std::unique_ptr<shell::Plugin>> app_plugins() {
  std::vector<std::unique_ptr<shell::Plugin>> plugins;
  plugins.push_back(std::make_unique<shell::DialogPlugin>());
  plugins.push_back(std::make_unique<shell::OpenerPlugin>());
  plugins.push_back(std::make_unique<shell::OsPlugin>());
  return plugins;
}

}  // namespace kalmora
