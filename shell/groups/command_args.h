#pragma once
// Arguments and answers of the shell's own page commands. Argument errors use
// the page-facing wording "invalid args `{key}` for command `{command}`: {reason}".

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/invocation.h"
#include "shell/result.h"

namespace kalmora::shell {

class CommandArgs {
 public:
  // `command` is the name the errors give, e.g. "set_title".
  CommandArgs(const Payload& payload, std::string command)
      : payload_(payload), command_(std::move(command)) {}

  const std::string& command() const { return command_; }

  // The member, or nullptr when it is absent or null (or the payload is not
  // an object). Fails only for a raw byte body.
  Result<const nlohmann::json*> find(std::string_view key) const;

  Result<std::string> string(std::string_view key) const;
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  Result<std::int64_t> integer(std::string_view key) const;
  // Any JSON value; absent gives null.
  Result<nlohmann::json> value(std::string_view key) const;

  std::string error(std::string_view key, std::string_view reason) const;

 private:
  template <class T, class Check, class Get>
  Result<T> required(std::string_view key, const char* expected, Check check, Get get) const;

  const Payload& payload_;
  std::string command_;
};

// Compact JSON text of an answer; text that is not valid UTF-8 is repaired
// rather than failing the call.
std::string json_text(const nlohmann::json& value);

// Resolves the call with the value or rejects it with the error text.
void answer(Invocation& inv, const Result<nlohmann::json>& result);

}  // namespace kalmora::shell
