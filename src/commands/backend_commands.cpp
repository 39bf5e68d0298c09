/*
 * Connects command payloads to the units that do the work. Each body that takes arguments reads
 * them first and returns the first error unchanged, so the unit is called only with arguments that
 * converted; the result is then turned into JSON text. Bodies without arguments ignore the call.
 */
#include "commands/backend_commands.h"

#include "base/json_text.h"
#include "commands/ai_answers.h"
#include "commands/args.h"
#include "commands/system_info.h"
#include "engine/engine_status.h"
#include "state/records.h"
#include "tivra/tivra.h"

namespace kalmora {

CommandResult ai_query_command(const CommandCall& call) {
  // The request is one nested value under "params", unlike the fact check, whose text and keys are
  // separate arguments.
  auto params = take_value(call.payload, call.name, "params", read_ai_params);
  if (!params) return shell::Error{params.error()};
  return shell::json_text(compose_ai_reply(std::move(params).value()));
}

CommandResult ai_fact_check_command(const CommandCall& call) {
  auto text = take_string(call.payload, call.name, "text");
  if (!text) return shell::Error{text.error()};
  // Read after text, so if both are missing the error is about text.
  auto keys = take_string_map(call.payload, call.name, "keys");
  if (!keys) return shell::Error{keys.error()};
  return shell::json_text(
      compose_ai_reply(fact_check_params(text.value(), std::move(keys).value())));
}

CommandResult tivra_execute_command(const CommandCall& call) {
  auto code = take_string(call.payload, call.name, "code");
  if (!code) return shell::Error{code.error()};
  auto shown = tivra_execute(code.value());
  if (!shown) return shell::Error{shown.error()};
  return shell::json_text(nlohmann::json(shown.value()));
}

CommandResult system_info_command(const CommandCall&) { return shell::json_text(system_info()); }

CommandResult get_engine_status_command(const CommandCall&) {
  return shell::json_text(nlohmann::json(get_engine_status()));
}

CommandResult switch_engine_command(const CommandCall& call) {
  // The page must spell this key in camel case, unlike the command names.
  auto id = take_string(call.payload, call.name, "engineId");
  if (!id) return shell::Error{id.error()};
  auto result = switch_engine(id.value());
  if (!result) return shell::Error{result.error()};
  return shell::json_text(result.value());
}

CommandResult get_engine_build_info_command(const CommandCall&) {
  return shell::json_text(get_engine_build_info());
}

}  // namespace kalmora
