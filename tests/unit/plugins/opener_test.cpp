/*
 * Checks which addresses pages may have opened and how the plugin answers an open request. The
 * address rule is tested directly through may_open_address. The plugin tests build an Invocation
 * with call(), hand it to handle() and read the reply from an Answer. Lambdas that record the
 * address or return an error stand in for the desktop's opener.
 */
#include "plugins/opener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"

namespace kalmora::shell {
namespace {

TEST(OpenerRule, DefaultAddressRule) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com", true},
      {"http://localhost:8080/x", true},
      {"mailto:someone@example.com", true},
      {"tel:+15551234", false},  // "+" is not a letter, digit or underscore
      {"tel:15551234", true},
      {"https://_x", true},
      {"https://ab", true},
      {"https://a", false},  // one more character must follow
      {"https://", false},
      {"https:///etc/passwd", false},
      {"https://-x", false},
      {"HTTPS://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {" https://example.com", false},
      {"", false},
      {"mailto:", false},
      {"mailto:a", false},
      {"mailto:ab", true},
  };
  for (auto [address, allowed] : cases) EXPECT_EQ(may_open_address(address), allowed) << address;
}

// answered stays false until the responder runs, which tells a call that got no reply from one
// that was rejected.
struct Answer {
  bool answered = false;
  bool ok = false;
  std::string text;
};

// The responder keeps a reference to out, so out must outlive the returned Invocation. Callers
// declare the Answer first, and it is therefore destroyed last.
Invocation call(nlohmann::json args, Answer& out) {
  Invocation inv;
  inv.payload = std::move(args);
  inv.responder = Responder([&out](bool ok, std::string text) {
    out = {true, ok, std::move(text)};
  });
  return inv;
}

TEST(OpenerPlugin, OpensOnlyAllowedAddressesThroughItsOpener) {
  std::vector<std::string> opened;
  OpenerPlugin plugin([&](const std::string& uri) -> Status {
    opened.push_back(uri);
    return ok_status();
  });
  AppHandle app(nullptr);
  struct Case {
    nlohmann::json args;
    bool ok;
    std::string text;
  };
  // Replies are JSON text: success is null and an error is a quoted string, hence the escaped
  // quotes. The third address would be allowed on its own; the "with" key alone gets it refused.
  const Case cases[] = {
      {{{"path", "https://example.com/docs"}}, true, "null"},
      {{{"path", "file:///etc/passwd"}},
       false,
       "\"plugin:shell|open: the address \\\"file:///etc/passwd\\\" is not allowed to be "
       "opened\""},
      {{{"path", "https://example.com"}, {"with", "firefox"}},
       false,
       "\"plugin:shell|open: opening with a named program is not supported\""},
      {nlohmann::json::object(), false,
       "\"invalid args `path` for command `open`: missing required key path\""},
  };
  for (const auto& c : cases) {
    Answer out;
    Invocation inv = call(c.args, out);
    ASSERT_TRUE(plugin.handle(app, "open", inv));
    EXPECT_EQ(out.ok, c.ok) << c.args.dump();
    EXPECT_EQ(out.text, c.text) << c.args.dump();
  }
  // Four calls leave one entry, so a refused or malformed request never got as far as the opener.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/docs"});
}

TEST(OpenerPlugin, FailureToOpenRejectsTheCall) {
  OpenerPlugin plugin([](const std::string&) -> Status { return Error{"no handler for https"}; });
  Answer out;
  Invocation inv = call({{"path", "https://example.com"}}, out);
  ASSERT_TRUE(plugin.handle(AppHandle(nullptr), "open", inv));
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.text, "\"no handler for https\"");
}

TEST(OpenerPlugin, RunsNoPrograms) {
  OpenerPlugin plugin([](const std::string&) { return ok_status(); });
  for (const char* command : {"spawn", "execute", "stdin_write", "kill"}) {
    Answer out;
    Invocation inv = call({{"program", "sh"}}, out);
    // False means the plugin does not know the command, and it must then leave the responder
    // unused.
    EXPECT_FALSE(plugin.handle(AppHandle(nullptr), command, inv)) << command;
    EXPECT_FALSE(out.answered);
  }
}

TEST(OpenerPlugin, DefaultOpenerCanBeReplaced) {
  std::vector<std::string> opened;
  set_default_uri_opener([&](const std::string& uri) {
    opened.push_back(uri);
    return ok_status();
  });
  OpenerPlugin plugin;
  Answer out;
  Invocation inv = call({{"path", "mailto:me@example.com"}}, out);
  ASSERT_TRUE(plugin.handle(AppHandle(nullptr), "open", inv));
  // The replacement refers to the local vector, so it must not stay installed once this test
  // returns.
  set_default_uri_opener(launch_default_for_uri);
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(opened, std::vector<std::string>{"mailto:me@example.com"});
}

}  // namespace
}  // namespace kalmora::shell
