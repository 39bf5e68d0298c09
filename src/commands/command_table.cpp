/*
 * Holds the table that invoke_handler searches from the top by name to find a command's body and
 * the way to run it. Tab changes and AI calls are tasks, tivra_execute runs on the script thread,
 * and the remaining rows run directly.
 */
#include "commands/command_table.h"

#include <array>

#include "commands/backend_commands.h"
#include "commands/queries.h"
#include "tabs/navigation.h"
#include "tabs/tabs.h"

namespace kalmora {

std::span<const CommandRow> command_table() {
  // invoke_handler keeps a reference to a row in queued work, so the rows need static storage. It
  // also passes name.data() on as a C string, so names must be null-terminated literals.
  static constexpr std::array<CommandRow, 19> kTable{{
      {"create_tab", Run::Task, create_tab_command},
      {"switch_tab", Run::Task, switch_tab_command},
      {"close_tab", Run::Task, close_tab_command},
      {"navigate_tab", Run::Task, navigate_tab_command},
      {"tab_go_back", Run::Task, tab_go_back_command},
      {"tab_go_forward", Run::Task, tab_go_forward_command},
      {"tab_reload", Run::Task, tab_reload_command},
      {"get_tabs", Run::Direct, get_tabs},
      {"get_active_tab", Run::Direct, get_active_tab},
      {"ai_query", Run::Task, ai_query_command},
      {"ai_fact_check", Run::Task, ai_fact_check_command},
      {"tivra_execute", Run::Script, tivra_execute_command},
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
