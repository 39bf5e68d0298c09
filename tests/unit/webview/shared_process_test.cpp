/*
 * Runs stays_in_shared_process over a table of URIs, each paired with the verdict it must return.
 */
#include "webview/shared_process.h"

#include <gtest/gtest.h>

namespace kalmora::shell {
namespace {

TEST(SharedProcessRule, OnlyTheOriginAndThePagesOwnDocumentsStay) {
  const std::pair<const char*, bool> cases[] = {
      {"kalmora-app://localhost/newtab.html", true},
      {"kalmora-app://localhost/", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"data:text/html,<p>x", true},
      {"blob:kalmora-app://localhost/5f0c", true},
      {"http://127.0.0.1:8080/", false},
      {"https://example.com/", false},
      {"blob:https://example.com/5f0c", false},
      {"kalmora-app://localhost.example.com/", false},
      {"kalmora-app://other/newtab.html", false},
      {"kalmora://games", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  // EXPECT_EQ lets later rows run after a mismatch.
  for (const auto& [uri, stays] : cases) EXPECT_EQ(stays_in_shared_process(uri), stays) << uri;
}

}  // namespace
}  // namespace kalmora::shell
