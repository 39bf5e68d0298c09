#include "shell/groups/command_args.h"

namespace kalmora::shell {

using nlohmann::json;

std::string CommandArgs::error(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ +
         "`: " + std::string(reason);
}

Result<const json*> CommandArgs::find(std::string_view key) const {
  const json* body = std::get_if<json>(&payload_);
  if (!body) return Error{error(key, "expected JSON arguments, found a raw byte body")};
  if (!body->is_object()) return static_cast<const json*>(nullptr);
  auto it = body->find(key);
  if (it == body->end() || it->is_null()) return static_cast<const json*>(nullptr);
  return &*it;
}

template <class T, class Check, class Get>
Result<T> CommandArgs::required(std::string_view key, const char* expected, Check check,
                                Get get) const {
  auto found = find(key);
  if (!found) return Error{found.error()};
  if (!found.value()) return Error{error(key, "missing required key " + std::string(key))};
  if (!check(*found.value()))
    return Error{error(key, std::string("invalid type: expected ") + expected)};
  return get(*found.value());
}

Result<std::string> CommandArgs::string(std::string_view key) const {
  return required<std::string>(
      key, "a string", [](const json& v) { return v.is_string(); },
      [](const json& v) { return v.get<std::string>(); });
}

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
  auto found = find(key);
  if (!found) return Error{found.error()};
  if (!found.value()) return std::optional<std::string>();
  if (!found.value()->is_string()) return Error{error(key, "invalid type: expected a string")};
  return std::optional<std::string>(found.value()->get<std::string>());
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
  return required<bool>(
      key, "a boolean", [](const json& v) { return v.is_boolean(); },
      [](const json& v) { return v.get<bool>(); });
}

Result<std::optional<bool>> CommandArgs::optional_boolean(std::string_view key) const {
  auto found = find(key);
  if (!found) return Error{found.error()};
  if (!found.value()) return std::optional<bool>();
  if (!found.value()->is_boolean()) return Error{error(key, "invalid type: expected a boolean")};
  return std::optional<bool>(found.value()->get<bool>());
}

Result<double> CommandArgs::number(std::string_view key) const {
  return required<double>(
      key, "a number", [](const json& v) { return v.is_number(); },
      [](const json& v) { return v.get<double>(); });
}

Result<std::int64_t> CommandArgs::integer(std::string_view key) const {
  return required<std::int64_t>(
      key, "an integer", [](const json& v) { return v.is_number_integer(); },
      [](const json& v) { return v.get<std::int64_t>(); });
}

Result<json> CommandArgs::value(std::string_view key) const {
  auto found = find(key);
  if (!found) return Error{found.error()};
  return found.value() ? *found.value() : json();
}

std::string json_text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void answer(Invocation& inv, const Result<json>& result) {
  if (result)
    inv.responder.resolve(json_text(result.value()));
  else
    inv.responder.reject_text(result.error());
}

}  // namespace kalmora::shell
