#include "src/app_plugins.h"

namespace kalmora {

std::vector<std::unique_ptr<shell::Plugin>> app_plugins() { return {}; }

}  // namespace kalmora
