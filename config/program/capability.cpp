/*
 * Turns the declared command groups into a grant table keyed by page command name; commands not
 * marked yes get no entry, and a repeated name just has its equal grant written again.
 */
#include "program/capability.h"

namespace kalmora {

shell::CommandAuthority browser_capability(const std::vector<shell::GroupCommands>& declared) {
  const shell::CommandGrant grant{{"main"}, {"shell", "tab-*"}};
  shell::GrantTable granted;
  for (const auto& group : declared)
    for (const auto& command : group.commands)
      if (command.grant == shell::Grant::yes)
        granted[shell::page_command_name(group.group, command.name)] = {grant};
  return shell::CommandAuthority(std::move(granted), shell::GrantTable{}, /*app_acl=*/false);
}

}  // namespace kalmora
