/*
 * Every test built on EngineFileTest gets a fresh directory and writes its engine.json there; the
 * variable stays set until the fixture is destroyed.
 */
#pragma once
// A temporary configuration directory that the engine store reads through
// XDG_CONFIG_HOME, and an environment variable set for the life of a scope.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kalmora::testing_support {

class ScopedEnv {
 public:
  // value nullptr unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string, since the pointer from getenv may become invalid once the variable is
    // changed.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // An empty old_ means the variable was unset before, which differs from being set to "".
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class EngineFileTest : public ::testing::Test {
 protected:
  EngineFileTest() : root_(make_temp_dir()), xdg_("XDG_CONFIG_HOME", root_.c_str()) {}
  ~EngineFileTest() override { std::filesystem::remove_all(root_); }

  std::filesystem::path engine_dir() const { return root_ / "kalmora-browser"; }
  std::filesystem::path engine_file() const { return engine_dir() / "engine.json"; }

  void write_engine_file(const std::string& text) const {
    std::filesystem::create_directories(engine_dir());
    std::ofstream(engine_file(), std::ios::binary) << text;
  }

 private:
  // mkdtemp replaces the six X characters in place, so pattern must be writable and afterwards
  // holds the real path.
  static std::filesystem::path make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalmora-engine-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    return pattern;
  }

  // Must be declared before xdg_, whose constructor uses its path.
  std::filesystem::path root_;
  ScopedEnv xdg_;
};

}  // namespace kalmora::testing_support
