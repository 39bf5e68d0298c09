#pragma once
// The engine commands: the status of the rendering engines, a request to
// switch, and what this build contains. This build has only the system web
// view; the servo engine is listed as not compiled.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engine/engine_config.h"

namespace kalmora {

// The command that would build the program with the servo engine.
inline constexpr std::string_view SERVO_REBUILD_COMMAND =
    "cmake -S . -B build -DKALMORA_ENGINE_SERVO=ON && cmake --build build";

// The compact JSON text of the EngineStatus for a loaded choice.
std::string engine_status_text(const EngineConfig& config);

// The compact JSON text of the EngineStatus, from a fresh read of the engine
// file. The dispatcher answers this text as a JSON string.
std::string get_engine_status();

// {"restart_required": false, "switched": false} for "webview"; rejects "servo"
// as not compiled and any other id as unknown. Never changes anything.
shell::Result<nlohmann::json> switch_engine(const std::string& engine_id);

// {"build_type": "release", "servo_compiled": false}.
nlohmann::json get_engine_build_info();

}  // namespace kalmora
