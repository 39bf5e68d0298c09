#pragma once
// Drives the real application inside the test process: a temporary profile,
// the real start-up, real web views, and the main loop pumped by the test.
// One Browser per test process (each test runs in a process of its own).

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/app.h"
#include "base/result.h"

namespace kalmora::testing {

using namespace std::chrono_literals;

// A fresh HOME and XDG directories for this process, removed at exit.
class TempProfile {
 public:
  // Uses `dir` when given (a profile shared with an earlier run).
  explicit TempProfile(std::optional<std::string> dir = std::nullopt);
  ~TempProfile();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool owned_ = false;
};

// Runs the main loop until `done` holds or the time runs out.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s);
// Runs the main loop for a while.
void pump_for(std::chrono::milliseconds duration);

class Browser {
 public:
  // Starts the application as the program does, setup hook included, on a
  // fresh profile or on `profile_dir` of an earlier run.
  explicit Browser(std::optional<std::string> profile_dir = std::nullopt);
  const std::string& profile() const { return profile_.path(); }
  shell::AppHandle app() const { return app_.handle(); }
  bool finished() const { return app_.finished(); }

  // Runs `body` as an async function in the page of window `label` and gives
  // its awaited result as JSON, or the error text.
  shell::Result<nlohmann::json> eval(const std::string& label, const std::string& body,
                                     std::chrono::milliseconds timeout = 15s,
                                     const char* world = nullptr) const;
  // Waits until window `label` exists and its document has finished loading.
  bool wait_for_load(const std::string& label, std::chrono::milliseconds timeout = 15s) const;
  // Builds a plain window `label` on `page` and waits for its load.
  bool open_window(const std::string& label, shell::WebviewPage page) const;
  // Calls a command from the page of `label` through the real bridge; gives
  // {"ok": bool, "value": answer-or-rejection}.
  nlohmann::json invoke(const std::string& label, const std::string& command,
                        const nlohmann::json& args = nlohmann::json::object()) const;

 private:
  TempProfile profile_;
  shell::App app_;
};

// Writes a PNG of the whole screen, for people to look at.
void screenshot(const std::string& path);
// The colour of one screen pixel, as 0xRRGGBB.
unsigned screen_pixel(int x, int y);

}  // namespace kalmora::testing
