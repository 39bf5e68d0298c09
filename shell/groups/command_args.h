#pragma once
// Arguments and answers of page commands. Every argument error reads
// "invalid args `{key}` for command `{command}`: {reason}"; a family of
// commands chooses the wording of the reasons no reader gives.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "bridge/invocation.h"

namespace kalmora::shell {

// The reasons a family of commands gives for a raw byte body and for a
// missing key, and whether a null member of a required key is missing too
// (rather than a value for the reader to refuse).
struct ArgumentWording {
  std::string (*raw_body)(std::string_view command, std::string_view key);
  std::string (*missing)(std::string_view command, std::string_view key);
  bool null_is_absent;
};

// The shell's own commands: "expected JSON arguments, found a raw byte body",
// "missing required key {key}"; null is absent.
extern const ArgumentWording kShellWording;

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);

class CommandArgs {
  // What a successful `read` gives.
  template <class Read>
  using ReadValue = std::remove_cvref_t<
      decltype(std::declval<std::invoke_result_t<Read, const nlohmann::json&>>().value())>;

 public:
  // `command` is the name the errors give, e.g. "set_title".
  CommandArgs(const Payload& payload, std::string command,
              const ArgumentWording& wording = kShellWording)
      : payload_(payload), command_(std::move(command)), wording_(wording) {}

  const std::string& command() const { return command_; }

  // The member, or nullptr when it is absent (or null, as the wording says;
  // a payload that is not an object has no members). Fails only for a raw
  // byte body.
  Result<const nlohmann::json*> find(std::string_view key) const;

  // A required value converted by `read`, which gives a Result with a bare
  // reason on failure.
  template <class Read>
  auto take(std::string_view key, Read read) const
      -> std::invoke_result_t<Read, const nlohmann::json&> {
    auto found = find(key);
    if (!found) return Error{found.error()};
    if (!found.value()) return Error{error(key, wording_.missing(command_, key))};
    auto value = read(*found.value());
    if (!value) return Error{error(key, value.error())};
    return value;
  }

  // An optional value: absent or null give none, anything else goes to `read`.
  template <class Read, class T = ReadValue<Read>>
  Result<std::optional<T>> take_optional(std::string_view key, Read read) const {
    auto found = find(key);
    if (!found) return Error{found.error()};
    if (!found.value() || found.value()->is_null()) return std::optional<T>();
    auto value = read(*found.value());
    if (!value) return Error{error(key, value.error())};
    return std::optional<T>(std::move(value).value());
  }

  Result<std::string> string(std::string_view key) const;
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  Result<std::int64_t> integer(std::string_view key) const;
  // Any JSON value; absent gives null.
  Result<nlohmann::json> value(std::string_view key) const;

  std::string error(std::string_view key, std::string_view reason) const {
    return argument_error(command_, key, reason);
  }

 private:
  const Payload& payload_;
  std::string command_;
  const ArgumentWording& wording_;
};

// Resolves the call with the value or rejects it with the error text.
void answer(Invocation& inv, const Result<nlohmann::json>& result);

}  // namespace kalmora::shell
