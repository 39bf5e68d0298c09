/*
 * Turns the loaded engine choice into the JSON answers of the engine commands. The two engine rows
 * are fixed text, so the configuration reaches only the fields around them: the active name, the
 * versions, the last switch and the servo flag. No state is kept between calls; the status and the
 * switch request each read the engine file again, while the build info reads nothing.
 */
#include "engine/engine_status.h"

#include <array>

namespace kalmora {
namespace {

using nlohmann::json;

struct EngineRow {
  std::string_view id;
  std::string_view name;
  std::string_view description;
  std::string_view compatibility;
  std::string_view independence;
  bool recommended;
  std::string_view speed;
  std::string_view status;
};

// The web-view row first; the loaded choice is always the web view.
constexpr std::array<EngineRow, 2> ENGINE_ROWS{{
    {"webview", "OS Webview (Kalmora Shell)",
     "Uses system browser engine — WebView2 on Windows, WebKit on macOS/Linux. 100% website "
     "compatibility. Every site works perfectly.",
     "100%", "Uses Microsoft/Apple engine", true, "fast", "active"},
    {"servo", "Servo (Rust-native)",
     "Mozilla's browser engine, written in Rust. 100% independent from Google/Microsoft/Apple. "
     "~70-80% website compatibility. Growing rapidly.",
     "70-80%", "Fully independent — pure Rust", false, "fast", "not_compiled"},
}};

json row_json(const EngineRow& row) {
  return json{{"compatibility", row.compatibility},
              {"description", row.description},
              {"id", row.id},
              {"independence", row.independence},
              {"name", row.name},
              {"recommended", row.recommended},
              {"speed", row.speed},
              {"status", row.status}};
}

}  // namespace

std::string engine_status_text(const EngineConfig& config) {
  json engines = json::array();
  for (const auto& row : ENGINE_ROWS) engines.push_back(row_json(row));
  // servo_available comes from the configuration while servo_compiled is constant, so a file
  // holding webview with servo_available true reports true and false side by side.
  const json status{
      {"active", engine_kind_name(config.active_engine)},
      {"engines", std::move(engines)},
      {"last_switched", config.last_switched ? json(*config.last_switched) : json(nullptr)},
      {"servo_available", config.servo_available},
      {"servo_compiled", false},
      {"servo_version", config.servo_version},
      {"webview_version", config.webview_version},
  };
  // dump() throws on text that is not UTF-8. A configuration from load_engine_config has passed
  // the parser's UTF-8 check; one built by hand must keep to the same rule.
  return status.dump();
}

std::string get_engine_status() { return engine_status_text(load_engine_config()); }

shell::Result<json> switch_engine(const std::string& engine_id) {
  // Read like every engine command, though no answer depends on it yet.
  [[maybe_unused]] const EngineConfig config = load_engine_config();
  // Ids are compared byte for byte, so "Webview" is answered with "Unknown: Webview".
  if (engine_id == "webview") return json{{"restart_required", false}, {"switched", false}};
  if (engine_id == "servo") {
    return shell::Error{"Servo engine not compiled. Rebuild with: " +
                        std::string(SERVO_REBUILD_COMMAND)};
  }
  return shell::Error{"Unknown: " + engine_id};
}

json get_engine_build_info() { return json{{"build_type", "release"}, {"servo_compiled", false}}; }

}  // namespace kalmora
