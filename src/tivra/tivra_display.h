#pragma once
// The display form of script values: the text the script-execution command
// answers with, and the text of a thrown value in its rejection.

#include <js/TypeDecls.h>

#include <cstddef>
#include <string>

namespace kalmora {

// The longest display text, in bytes: printing stops soon after passing it.
inline constexpr std::size_t kMaxDisplayBytes = std::size_t{1} << 20;

// Appends the display form of `value` to `out`. Must be called inside the
// realm that owns the value's objects. Proxy traps and the `name`/`message`
// getters of error objects may run script, so the caller keeps the
// evaluation bound active. Returns false when the interpreter failed on the
// way (an exception is pending or the evaluation was stopped) or when `out`
// grew past kMaxDisplayBytes; `out` then holds a partial text.
[[nodiscard]] bool append_display(JSContext* cx, JS::Handle<JS::Value> value, std::string& out);

}  // namespace kalmora
