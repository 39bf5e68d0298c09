#pragma once
// A desktop keyring of the test process's own: gnome-keyring-daemon, unlocked
// with a test password, on a session bus of its own, so nothing a test stores
// reaches the keyring of the desktop it happens to run on.

#include <optional>
#include <string>

namespace kalmora::testing {

// Starts a private session bus and, on it, gnome-keyring-daemon with its
// keyring files under `data_dir`; waits until it serves the Secret Service.
// Both live until the test process ends. False when either failed to start.
bool start_private_keyring(const std::string& data_dir);

// Starts a private session bus that offers no services at all (nothing can be
// started on it by activation) and points the process at it.
bool start_bare_bus(const std::string& dir);

// Starts, on the current bus, a Secret Service that takes every call and
// answers none (a keyring waiting on its prompt for good).
bool start_silent_secret_service();

// Locks every collection of the keyring (as a screen lock would).
bool lock_keyring();

// Unlocks the default collection with the test password, without a prompt
// (as logging in would).
bool unlock_keyring();

// Stops and continues the daemon of start_private_keyring (a keyring that
// hangs, then answers again). Calls made while it stops wait on the bus.
bool pause_keyring();
bool resume_keyring();

// How many items the keyring holds under `schema` for `origin`; -1 on failure.
int keyring_item_count(const std::string& schema, const std::string& origin);

}  // namespace kalmora::testing
