/*
 * Checks the engine commands against whatever engine.json the fixture holds. get_engine_status
 * returns finished JSON text that mixes the stored record with fixed engine rows, switch_engine
 * returns either a small JSON answer or an error text, and get_engine_build_info does not depend
 * on the file. Whole strings are compared in most places, so key order and wording are part of
 * what is tested.
 */
#include "engine/engine_status.h"

#include <gtest/gtest.h>

#include "unit/engine/engine_file_fixture.h"

namespace kalmora {
namespace {

using nlohmann::json;
using testing_support::EngineFileTest;

// The delimiter j is needed because the text itself contains a closing parenthesis followed by a
// quote, as after "Shell", which would end a plain raw string early.
const std::string ROWS =
    R"j("engines":[{"compatibility":"100%","description":"Uses system browser engine — WebView2 on )j"
    R"j(Windows, WebKit on macOS/Linux. 100% website compatibility. Every site works perfectly.",)j"
    R"j("id":"webview","independence":"Uses Microsoft/Apple engine","name":"OS Webview (Kalmora )j"
    R"j(Shell)","recommended":true,"speed":"fast","status":"active"},{"compatibility":"70-80%",)j"
    R"j("description":"Mozilla's browser engine, written in Rust. 100% independent from )j"
    R"j(Google/Microsoft/Apple. ~70-80% website compatibility. Growing rapidly.","id":"servo",)j"
    R"j("independence":"Fully independent — pure Rust","name":"Servo (Rust-native)",)j"
    R"j("recommended":false,"speed":"fast","status":"not_compiled"}])j";

using EngineStatusCommands = EngineFileTest;

TEST_F(EngineStatusCommands, WithoutFileAnswersTheDefaults) {
  EXPECT_EQ(get_engine_status(),
            R"({"active":"webview",)" + ROWS +
                R"(,"last_switched":null,"servo_available":false,"servo_compiled":false,)"
                R"("servo_version":"not compiled","webview_version":"system"})");
}

// The stored choice and its servo_available flag are both overridden, while the versions and the
// switch time pass through unchanged.
TEST_F(EngineStatusCommands, StoredServoIsReportedAsWebview) {
  write_engine_file(R"({"active_engine":"servo","servo_available":true,"webview_version":"2.44",)"
                    R"("servo_version":"0.0.1","last_switched":"2025-03-01T09:15:02+00:00"})");
  EXPECT_EQ(get_engine_status(),
            R"({"active":"webview",)" + ROWS +
                R"(,"last_switched":"2025-03-01T09:15:02+00:00","servo_available":false,)"
                R"("servo_compiled":false,"servo_version":"0.0.1","webview_version":"2.44"})");
}

// servo_available comes from the file; servo_compiled and the row's status do not follow it. Index
// 1 is the servo row, after webview.
TEST_F(EngineStatusCommands, ServoAvailableDoesNotMakeItCompiled) {
  write_engine_file(R"({"active_engine":"webview","servo_available":true,"webview_version":"w",)"
                    R"("servo_version":"s"})");
  const auto status = json::parse(get_engine_status());
  EXPECT_EQ(status["servo_available"], true);
  EXPECT_EQ(status["servo_compiled"], false);
  EXPECT_EQ(status["engines"][1]["status"], "not_compiled");
}

// First without a file, where not even the directory may be created, then with one.
TEST_F(EngineStatusCommands, SwitchToWebviewChangesNothing) {
  auto result = switch_engine("webview");
  ASSERT_TRUE(result);
  EXPECT_EQ(result.value().dump(), R"({"restart_required":false,"switched":false})");
  EXPECT_FALSE(std::filesystem::exists(engine_dir()));

  // The file names servo, so a switch that saved its result would alter these bytes.
  write_engine_file("[\"servo\",true,\"w\",\"s\",null]");
  ASSERT_TRUE(switch_engine("webview"));
  std::ifstream in(engine_file());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "[\"servo\",true,\"w\",\"s\",null]");
}

TEST_F(EngineStatusCommands, SwitchToServoIsRefusedEvenWhenMarkedAvailable) {
  write_engine_file(R"({"active_engine":"webview","servo_available":true,"webview_version":"w",)"
                    R"("servo_version":"s"})");
  auto result = switch_engine("servo");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "Servo engine not compiled. Rebuild with: cmake -S . -B build "
            "-DKALMORA_ENGINE_SERVO=ON && cmake --build build");
}

// Ids match exactly: other letter case, a leading blank and the empty string are refused. The id
// is echoed as given, so "" yields "Unknown: " with nothing after it.
TEST_F(EngineStatusCommands, OtherIdsAreUnknown) {
  for (const char* id : {"WebView", "SERVO", "gecko", " webview", ""}) {
    auto result = switch_engine(id);
    ASSERT_FALSE(result) << id;
    EXPECT_EQ(result.error(), std::string("Unknown: ") + id);
  }
}

TEST_F(EngineStatusCommands, BuildInfoIsFixed) {
  const std::string expected = R"({"build_type":"release","servo_compiled":false})";
  EXPECT_EQ(get_engine_build_info().dump(), expected);
  write_engine_file(R"(["webview",true,"w","s",null])");
  EXPECT_EQ(get_engine_build_info().dump(), expected);
}

}  // namespace
}  // namespace kalmora
