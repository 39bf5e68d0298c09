/*
 * Writes JSON through nlohmann's dump, the two writers differing only in its ensure-ASCII flag;
 * the script builder uses the escaping one.
 */
#include "base/json_text.h"

namespace kalmora::shell {

using nlohmann::json;

std::string json_text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string ascii_json_text(const json& value) {
  return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

std::string frozen_global_script(std::string_view name, const json& facts) {
  // `name` goes in unescaped, so it must hold no quote.
  std::string script = "Object.defineProperty(window,'";
  script.append(name).append("',{value:Object.freeze(");
  return script.append(ascii_json_text(facts)).append(")});");
}

}  // namespace kalmora::shell
