/*
 * Builds the list of command groups in a fixed order: the four named here first, then one
 * rejecting group for each row of the unsupported table. Each call makes new objects, which the
 * caller owns.
 */
#include "groups/shell_groups.h"

#include "groups/app_group.h"
#include "groups/event_group.h"
#include "groups/path_group.h"
#include "groups/unsupported_groups.h"
#include "groups/window_group.h"

namespace kalmora::shell {

std::vector<std::unique_ptr<Plugin>> shell_command_groups() {
  std::vector<std::unique_ptr<Plugin>> groups;
  groups.push_back(std::make_unique<WindowGroup>());
  groups.push_back(std::make_unique<AppGroup>());
  groups.push_back(std::make_unique<EventGroup>());
  groups.push_back(std::make_unique<PathGroup>());
  for (auto& group : unsupported_groups()) groups.push_back(std::move(group));
  return groups;
}

}  // namespace kalmora::shell
