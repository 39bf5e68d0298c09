#pragma once
// Command bodies that only wrap a unit of their own: AI answers, script
// execution, system information and the engine commands.

#include "commands/command.h"

namespace kalmora {

CommandResult ai_query_command(const CommandCall& call);
CommandResult ai_fact_check_command(const CommandCall& call);
CommandResult tivra_execute_command(const CommandCall& call);
CommandResult system_info_command(const CommandCall& call);
CommandResult get_engine_status_command(const CommandCall& call);
CommandResult switch_engine_command(const CommandCall& call);
CommandResult get_engine_build_info_command(const CommandCall& call);

}  // namespace kalmora
