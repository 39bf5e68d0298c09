/*
 * Starts dbus-daemon as a quiet helper and publishes the address it reports in the environment,
 * where later clients and child processes find it; without an address the environment stays
 * unchanged.
 */
#include "e2e/support/private_bus.h"

#include <stdlib.h>

#include "e2e/support/helper_process.h"

namespace kalmora::testing {

std::optional<std::string> start_private_bus(std::optional<std::string> config_file) {
  HelperProcess daemon = start_helper(
      {"dbus-daemon", config_file ? "--config-file=" + *config_file : "--session", "--nofork",
       "--nopidfile", "--print-address={fd}"},
      /*quiet=*/true);
  if (daemon.pid < 0 || daemon.line.empty()) return std::nullopt;
  setenv("DBUS_SESSION_BUS_ADDRESS", daemon.line.c_str(), 1);
  return daemon.line;
}

}  // namespace kalmora::testing
