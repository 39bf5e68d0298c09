#include "webview/render_node.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace kalmora::shell {
namespace {

namespace fs = std::filesystem;

// A stand-in for /dev/dri holding the given entries.
class DriDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kalmora-dri-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void add(const std::string& name) { std::ofstream(dir_ / name).put('\0'); }
  std::string path() const { return dir_.string(); }

  fs::path dir_;
};

TEST_F(DriDir, ARenderNodeCounts) {
  add("card0");
  add("renderD128");
  EXPECT_TRUE(has_render_node(path()));
}

// A display-only device (a card node without a render node) has no GPU to
// draw with; the web processes would fall back to software GL.
TEST_F(DriDir, CardNodesAloneDoNot) {
  add("card0");
  add("by-path");
  EXPECT_FALSE(has_render_node(path()));
}

TEST_F(DriDir, EmptyOrMissingDirectoryMeansNoGpu) {
  EXPECT_FALSE(has_render_node(path()));
  EXPECT_FALSE(has_render_node(path() + "/absent"));
}

constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

std::optional<std::string> cpu_painting() {
  const char* value = g_getenv(kCpuPainting);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The variable as the web processes will inherit it, for each machine and
// each choice the user may have made before the program started.
TEST_F(DriDir, CpuPaintingIsAskedForOnlyWithoutAGpuAndNeverOverTheUsersChoice) {
  struct Case {
    bool gpu;
    std::optional<std::string> user, expected;
  };
  const Case cases[] = {
      {false, std::nullopt, "1"},
      {true, std::nullopt, std::nullopt},
      {false, "0", "0"},  // the user wants GPU painting even on software GL
      {true, "1", "1"},
  };
  const std::optional<std::string> before = cpu_painting();
  add("card0");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("gpu ") + (c.gpu ? "yes" : "no") + ", user " + c.user.value_or("-"));
    fs::remove(dir_ / "renderD128");
    if (c.gpu) add("renderD128");
    if (c.user)
      g_setenv(kCpuPainting, c.user->c_str(), TRUE);
    else
      g_unsetenv(kCpuPainting);
    paint_on_cpu_without_gpu(path());
    EXPECT_EQ(cpu_painting(), c.expected);
  }
  if (before)
    g_setenv(kCpuPainting, before->c_str(), TRUE);
  else
    g_unsetenv(kCpuPainting);
}

}  // namespace
}  // namespace kalmora::shell
