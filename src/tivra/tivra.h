#pragma once
// The script-execution command: evaluates a text of ECMAScript in a fresh
// embedded interpreter context and answers the display form of its value.

#include <string>

#include "base/result.h"

namespace kalmora {

// The rejection of a call that finds too many scripts already waiting.
inline constexpr char kTivraBusy[] = "Tivra: RuntimeLimit: too many scripts waiting";

// Evaluates `code` as a Script in a new global holding only the standard
// built-ins; nothing survives from one call to the next and queued promise
// jobs never run. The evaluation is bounded in time, memory, nested calls and
// value-stack entries, so the call always returns promptly.
//
// Ok: the display form of the completion value. Error: "Tivra: " followed by
// the display form of the error.
//
// One thread only: the first call creates the interpreter on its thread and
// every later call must come from that same thread. The program calls it on
// the script thread (src/tivra/script_thread.h), never on the event-loop thread.
shell::Result<std::string> tivra_execute(const std::string& code);

// Does now, on the same thread, the clearing up after the last call that the
// next call would otherwise begin with, so that the next one starts sooner.
// Calling it is never needed for correctness.
void tivra_tidy();

}  // namespace kalmora
