#pragma once
// The backend's commands, in the order their names are compared.

#include <span>
#include <string_view>

#include "commands/command.h"

namespace kalmora {

// Direct rows run inside the dispatching call, task rows on the task runtime,
// the script row on the interpreter's own thread.
enum class Run { Direct, Task, Script };

struct CommandRow {
  std::string_view name;
  Run run;
  CommandBody body;
};

std::span<const CommandRow> command_table();

}  // namespace kalmora
