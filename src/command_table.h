#pragma once
// The backend's commands, in the order their names are compared.

#include <span>
#include <string_view>

#include "src/command.h"

namespace kalmora {

enum class Run { Direct, Task };

struct CommandRow {
  std::string_view name;
  Run run;
  CommandBody body;
};

std::span<const CommandRow> command_table();

}  // namespace kalmora
