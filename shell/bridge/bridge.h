#pragma once
// The IPC bridge: page commands arrive from the relay script in an isolated
// world, are checked by the command authority with the calling document's
// own origin, and go to a plugin or to the program's handler. Every accepted
// call is answered once.

#include <webkit2/webkit2.h>

#include <cstddef>
#include <string>

#include "bridge/invocation.h"

namespace kalmora::shell {

struct AppCore;

inline constexpr const char* kBridgeWorld = "kalmora-bridge";
inline constexpr const char* kBridgeHandler = "kalmora_ipc";

// The largest message the bridge takes, from any caller: far above what any
// built-in page sends, low enough that no message ties up the main thread.
inline constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;
inline constexpr const char* kMessageTooLarge = "IPC message refused: it is larger than 64 MiB";
// The relay posts a longer message in pieces of this many UTF-16 code units,
// each taken before the next is posted: the main thread copies one piece out
// at a time, a few milliseconds' work, and reads whole messages elsewhere.
inline constexpr std::size_t kPieceLength = 1024 * 1024;

// The bridge-world script that tells the relay the application origin and
// the size limit, injected before it.
std::string bridge_facts_script();

// Main thread: installs the message handler on one web view's manager.
void attach_bridge(AppCore& core, WebKitUserContentManager* ucm, const std::string& webview_label,
                   const std::string& window_label);

// Main thread: admits and routes one call (also the seam the tests use).
void dispatch_call(AppCore& core, Invocation inv);

}  // namespace kalmora::shell
