#pragma once
// The engine choice: which rendering engine the browser is set to use, read
// from "engine.json" under the user's configuration directory. The program
// only reads the file; it never creates or writes it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kalmora {

enum class EngineKind { webview, servo };

// The JSON name of an engine: "webview" or "servo".
std::string_view engine_kind_name(EngineKind kind);

struct EngineConfig {
  EngineKind active_engine = EngineKind::webview;
  bool servo_available = false;
  std::string webview_version = "system";
  std::string servo_version = "not compiled";
  std::optional<std::string> last_switched;

  bool operator==(const EngineConfig&) const = default;
};

// Where the engine file lies: <config dir>/kalmora-browser/engine.json. Never
// fails; falls back to the working directory.
std::string engine_config_path();

// The same rule over explicit inputs: the two environment values (nullptr when
// unset) and the lookup of the user's home directory in the user database.
std::string engine_config_path_from(const char* xdg_config_home, const char* home,
                                    const std::function<std::optional<std::string>()>& user_home);

// The record stored in text, exactly as stored (a stored servo choice is kept),
// or nullopt when the text is not a well-formed engine file.
std::optional<EngineConfig> parse_engine_config(std::string_view text);

// The engine choice read afresh from the file; the defaults when the file is
// missing or unusable. The loaded choice is always webview, since this build
// has no other engine.
EngineConfig load_engine_config();

}  // namespace kalmora
