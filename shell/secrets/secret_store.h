#pragma once
// The application origin's own secret: one random 256-bit key, made once and
// kept in the desktop's Secret Service keyring (libsecret), never in a file of
// the program's own. Pages encrypt what they keep in local storage with it.
//
// Requests run one after another, in the order made, so two pages asking to
// create the secret at once end up sharing one. Every request is answered once
// and within a time limit; a locked keyring, or one that would have to ask the
// user (a prompt), counts as refusing.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace kalmora::shell {

enum class SecretAccess {
  Read,          // the stored secret, or nothing when there is none
  ReadOrCreate,  // the stored secret, made and stored first when there is none
};

// Where the secret is kept and what it is called in the keyring.
struct SecretStoreConfig {
  std::string schema;  // libsecret schema name, e.g. "<app identifier>.AppSecret"
  std::string label;   // the item's label that keyring tools show
  std::string origin;  // the one attribute that finds the item
  std::chrono::milliseconds time_limit{10000};
};

// The secret as base64 text (32 bytes), or nothing (Read only, none stored);
// an error text when the keyring is unreachable, locked, refusing or slow.
using SecretReply = std::function<void(Result<std::optional<std::string>>)>;

// Main thread only: queues one request; `done` runs later on the main thread.
void request_app_secret(const SecretStoreConfig& config, SecretAccess access, SecretReply done);

}  // namespace kalmora::shell
