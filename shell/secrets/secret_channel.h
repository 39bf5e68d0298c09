#pragma once
// The page side of the application origin's secret (shell/secrets/secret_store.h): a
// message of its own from the isolated world (js/secret.js), answered only for
// a top-level document of the application origin. It is not a page command:
// the command authority and the program's handler never see it.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <string>

namespace kalmora::shell {

struct AppCore;

// A secret request is a few dozen bytes; anything larger is refused unread.
inline constexpr std::size_t kMaxSecretRequestBytes = 4 * 1024;
inline constexpr const char* kSecretRequestTooLarge =
    "secret request refused: it is larger than 4 KiB";
inline constexpr const char* kSecretRefused = "not available to this page";

// The isolated-world script that tells js/secret.js the application origin,
// the size limit and the refusals, injected before it.
std::string secret_facts_script();

// Main thread: installs the channel on one web view's manager.
void attach_secret_channel(AppCore& core, WebKitUserContentManager* ucm);

// How many messages have reached the channel's handler since start-up; what
// the isolated world refuses never does. For tests.
std::size_t secret_messages_received();

}  // namespace kalmora::shell
