/*
 * Lists the command names with the function that answers each and how it is run: the two AI
 * commands as tasks, the other ten directly.
 */
#include "src/command_table.h"

#include <array>

#include "src/backend_commands.h"
#include "src/queries.h"

namespace kalmora {

std::span<const CommandRow> command_table() {
  // Static storage keeps the returned span valid after the call. A count above the number of rows
  // would add rows with a null body.
  static constexpr std::array<CommandRow, 12> kTable{{
      {"get_tabs", Run::Direct, get_tabs},
      {"get_active_tab", Run::Direct, get_active_tab},
      {"ai_query", Run::Task, ai_query_command},
      {"ai_fact_check", Run::Task, ai_fact_check_command},
      {"tivra_execute", Run::Direct, tivra_execute_command},
      {"system_info", Run::Direct, system_info_command},
      {"add_bookmark", Run::Direct, add_bookmark},
      {"get_bookmarks", Run::Direct, get_bookmarks},
      {"get_history", Run::Direct, get_history},
      {"get_engine_status", Run::Direct, get_engine_status_command},
      {"switch_engine", Run::Direct, switch_engine_command},
      {"get_engine_build_info", Run::Direct, get_engine_build_info_command},
  }};
  return kTable;
}

}  // namespace kalmora
