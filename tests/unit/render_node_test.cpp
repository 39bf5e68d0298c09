#include "shell/render_node.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace kalmora::shell
