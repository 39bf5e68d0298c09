#pragma once
// The script-execution command: evaluates a text of ECMAScript in a fresh
// embedded interpreter context and answers the display form of its value.

#include <string>

#include "shell/result.h"

namespace kalmora {

// Evaluates `code` as a Script in a new global holding only the standard
// built-ins; nothing survives from one call to the next and queued promise
// jobs never run. The evaluation is bounded in time, memory, nested calls and
// value-stack entries, so the call always returns promptly.
//
// Ok: the display form of the completion value. Error: "Tivra: " followed by
// the display form of the error.
//
// Main thread only: the first call creates the interpreter on its thread and
// every later call must come from that same thread.
shell::Result<std::string> tivra_execute(const std::string& code);

}  // namespace kalmora
