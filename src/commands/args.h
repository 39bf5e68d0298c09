#pragma once
// Taking a command's arguments out of an IPC payload, with the rejection texts
// that pages see. Readers give a bare reason in the JSON reader's wording; the
// take_* functions wrap it into the full argument error of the command.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "base/result.h"
#include "bridge/invocation.h"
#include "groups/command_args.h"

namespace kalmora {

using StringMap = std::unordered_map<std::string, std::string>;

// How the JSON reader names a value it did not expect: "integer `5`",
// "floating point `1.5`", "boolean `true`", "string \"abc\"", "null", "map",
// "sequence".
std::string describe_unexpected(const nlohmann::json& value);

// "invalid type: {unexpected}, expected {expected}".
std::string invalid_type_reason(const nlohmann::json& value, std::string_view expected);

// Readers of one JSON value; the error is the bare reason.
shell::Result<std::string> read_string(const nlohmann::json& value);
shell::Result<bool> read_bool(const nlohmann::json& value);
// An object whose member values are all strings; null is not a map.
shell::Result<StringMap> read_string_map(const nlohmann::json& value);

// The core's commands: "command {command} expected a value for key {key} but
// the IPC call used a bytes payload", "command {command} missing required key
// {key}"; a null member of a required key goes to the reader.
extern const shell::ArgumentWording kCoreWording;

inline shell::CommandArgs core_args(const shell::Payload& payload, std::string_view command) {
  return shell::CommandArgs(payload, std::string(command), kCoreWording);
}

// A required string.
shell::Result<std::string> take_string(const shell::Payload& payload, std::string_view command,
                                       std::string_view key);
// Absent or null give none.
shell::Result<std::optional<std::string>> take_optional_string(const shell::Payload& payload,
                                                               std::string_view command,
                                                               std::string_view key);
shell::Result<std::optional<bool>> take_optional_bool(const shell::Payload& payload,
                                                      std::string_view command,
                                                      std::string_view key);
// A required map of strings; null is rejected like any other non-object.
shell::Result<StringMap> take_string_map(const shell::Payload& payload, std::string_view command,
                                         std::string_view key);

// A required value converted by read, which gives shell::Result<T> with a bare
// reason on failure.
template <class Read>
auto take_value(const shell::Payload& payload, std::string_view command, std::string_view key,
                Read read) -> std::invoke_result_t<Read, const nlohmann::json&> {
  return core_args(payload, command).take(key, read);
}

}  // namespace kalmora
