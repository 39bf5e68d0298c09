#pragma once
// What a command body receives and gives back.

#include <string>

#include "app/app.h"
#include "base/result.h"
#include "bridge/invocation.h"

namespace kalmora {

struct CommandCall {
  const shell::AppHandle& app;
  const shell::Payload& payload;
  const char* name;  // the command's own name, for argument errors
};

// The answer as compact JSON text, or the rejection text.
using CommandResult = shell::Result<std::string>;
using CommandBody = CommandResult (*)(const CommandCall&);

}  // namespace kalmora
