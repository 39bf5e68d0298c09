#pragma once
// A D-Bus session bus of the test process's own, so nothing a test does
// reaches (or depends on) the session of the desktop it happens to run on.

#include <optional>
#include <string>

namespace kalmora::testing {

// Starts dbus-daemon with `config_file`, or the standard session
// configuration, and points DBUS_SESSION_BUS_ADDRESS at it. The daemon lives
// until the test process ends: GLib ends a process whose session bus goes
// away under it, so it is never stopped earlier. Gives the bus address, or
// nothing when the daemon could not be started.
std::optional<std::string> start_private_bus(std::optional<std::string> config_file = std::nullopt);

}  // namespace kalmora::testing
