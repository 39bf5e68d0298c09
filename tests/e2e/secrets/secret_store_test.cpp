// The shell's keeper of the application secret, against a real keyring on a
// private bus, a bus without any, and a keyring that never answers.

#include "secrets/secret_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/pages/ai_page_helpers.h"
#include "e2e/support/harness.h"
#include "e2e/support/private_keyring.h"
#include "threads/main_thread.h"

namespace kalmora::testing {
namespace {

using SecretResult = shell::Result<std::optional<std::string>>;

// The first and third strings are repeated in the keyring_item_count call of the first test, which
// finds the stored item by them, so change them together.
shell::SecretStoreConfig config(std::chrono::milliseconds limit = 10s) {
  return {"org.example.SecretStoreTest", "secret store test", "test-origin://here", limit};
}

// Makes the requests at once and waits for all the answers, in answer order.
std::vector<SecretResult> run(const std::vector<shell::SecretAccess>& accesses,
                              const shell::SecretStoreConfig& cfg = config()) {
  shell::main_thread::claim();
  std::vector<SecretResult> answers;
  for (auto access : accesses)
    shell::request_app_secret(cfg, access,
                              [&](SecretResult r) { answers.push_back(std::move(r)); });
  // The wait outlasts the 10 second default limit of a request. When it fails, the list comes back
  // short, so a caller that indexes it asserts its size first.
  EXPECT_TRUE(wait_until([&] { return answers.size() == accesses.size(); }, 30s));
  return answers;
}

TEST(SecretStore, MakesTheSecretOnceAndReadsItBack) {
  TempDir dir("kalmora-keyring");
  ASSERT_TRUE(start_private_keyring(dir.path()));
  using enum shell::SecretAccess;
  // The order carries the test: the first Read meets an empty keyring, the first ReadOrCreate has
  // to fill it, and the last two have to find what is there.
  auto answers = run({Read, ReadOrCreate, ReadOrCreate, Read});
  ASSERT_EQ(answers.size(), 4u);
  for (auto& a : answers) ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(answers[0].value(), std::nullopt) << "nothing is made by reading";
  ASSERT_TRUE(answers[1].value());
  // Base64 writes 4 characters for every started group of 3 bytes: 32 bytes make 11 groups, so 44
  // characters with padding.
  EXPECT_EQ(answers[1].value()->size(), 44u) << "32 bytes in base64";
  EXPECT_EQ(answers[2].value(), answers[1].value()) << "the second request finds the first's";
  EXPECT_EQ(answers[3].value(), answers[1].value());
  // Counts in the keyring itself, since two stored items could still give equal answers above.
  EXPECT_EQ(keyring_item_count("org.example.SecretStoreTest", "test-origin://here"), 1);
}

TEST(SecretStore, WithoutAKeyringEveryRequestFailsWithTheReason) {
  TempDir dir("kalmora-bare-bus");
  ASSERT_TRUE(start_bare_bus(dir.path()));
  using enum shell::SecretAccess;
  for (auto& a : run({Read, ReadOrCreate})) {
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error(), "no desktop keyring (Secret Service) is running");
  }
}

TEST(SecretStore, AKeyringThatNeverAnswersFailsAtTheTimeLimitAndTheNextRequestRuns) {
  TempDir dir("kalmora-bare-bus");
  ASSERT_TRUE(start_bare_bus(dir.path()));
  // Needs the bus of the line before, because the service joins whatever session bus the
  // environment names.
  ASSERT_TRUE(start_silent_secret_service());
  using enum shell::SecretAccess;
  // The limit is also the source of the "2 seconds" in the expected text. Even when the two
  // requests time out one after the other, about 4 seconds pass, well within the wait in run.
  auto answers = run({ReadOrCreate, Read}, config(2000ms));
  ASSERT_EQ(answers.size(), 2u);
  for (auto& a : answers) {
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error(), "the desktop keyring did not answer within 2 seconds");
  }
}

}  // namespace
}  // namespace kalmora::testing
