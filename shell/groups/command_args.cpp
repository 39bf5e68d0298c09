/*
 * Reads typed arguments out of a page command's payload and turns a handler's result into its
 * answer. The typed getters pass a key and a reader built by `typed` to `take` or `take_optional`,
 * which look the member up through `find` and put the key and the command name around the reader's
 * bare reason. Errors travel as values up to `answer`, which either resolves or rejects the call.
 */
#include "groups/command_args.h"

namespace kalmora::shell {

using nlohmann::json;

const ArgumentWording kShellWording = {
    .raw_body = [](std::string_view, std::string_view) -> std::string {
      return "expected JSON arguments, found a raw byte body";
    },
    .missing = [](std::string_view, std::string_view key) -> std::string {
      return "missing required key " + std::string(key);
    },
    .null_is_absent = true,
};

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view reason) {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return out;
}

Result<const json*> CommandArgs::find(std::string_view key) const {
  const json* body = std::get_if<json>(&payload_);
  if (!body) return Error{error(key, wording_.raw_body(command_, key))};
  // An array, scalar or null payload counts as having no members, so a required key reads as
  // missing and an optional one as none.
  if (!body->is_object()) return static_cast<const json*>(nullptr);
  auto it = body->find(key);
  if (it == body->end() || (wording_.null_is_absent && it->is_null()))
    return static_cast<const json*>(nullptr);
  // The pointer leads into the payload itself, so it is valid only while the payload lives
  // unchanged.
  return &*it;
}

namespace {

// A reader of one JSON type, refusing others with "invalid type: expected {what}".
template <class T>
auto typed(bool (json::*is)() const noexcept, const char* what) {
  return [is, what](const json& v) -> Result<T> {
    if (!(v.*is)()) return Error{std::string("invalid type: expected ") + what};
    return v.get<T>();
  };
}

const auto kString = typed<std::string>(&json::is_string, "a string");
const auto kBoolean = typed<bool>(&json::is_boolean, "a boolean");
const auto kNumber = typed<double>(&json::is_number, "a number");
// Stricter than `kNumber`: 3 passes here but 3.0 is refused, while `kNumber` takes both.
const auto kInteger = typed<std::int64_t>(&json::is_number_integer, "an integer");

}  // namespace

Result<std::string> CommandArgs::string(std::string_view key) const { return take(key, kString); }

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
  return take_optional(key, kString);
}

Result<bool> CommandArgs::boolean(std::string_view key) const { return take(key, kBoolean); }

Result<std::optional<bool>> CommandArgs::optional_boolean(std::string_view key) const {
  return take_optional(key, kBoolean);
}

Result<double> CommandArgs::number(std::string_view key) const { return take(key, kNumber); }

Result<std::int64_t> CommandArgs::integer(std::string_view key) const {
  return take(key, kInteger);
}

Result<json> CommandArgs::value(std::string_view key) const {
  auto found = find(key);
  if (!found) return Error{found.error()};
  // An absent member and an explicit null both give null here; only a raw byte body fails.
  return found.value() ? *found.value() : json();
}

void answer(Invocation& inv, const Result<json>& result) {
  if (result)
    inv.responder.resolve(json_text(result.value()));
  else
    inv.responder.reject_text(result.error());
}

}  // namespace kalmora::shell
