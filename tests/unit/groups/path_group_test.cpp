/*
 * Exercises path handling at three levels: the pure text functions, the lookup of named base
 * directories, and PathGroup, which exposes such functions as commands with JSON arguments. The
 * text functions are checked on strings that need not exist on disk. The command test captures
 * each reply through a Responder, since handle itself returns only whether it took the command.
 */
#include "groups/path_group.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"

namespace kalmora::shell {
namespace {

using Parts = std::vector<std::string>;

// A ".." removes the part before it, stays when a relative path has none left, and vanishes at the
// root. In "a/../.." the first cancels "a" and the second remains, giving "..". One trailing slash
// is kept.
TEST(PathOps, Normalize) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},
      {".", "."},
      {"./", "./"},
      {"/", "/"},
      {"//", "/"},
      {"a/b/../c", "a/c"},
      {"/a/./b//c/", "/a/b/c/"},
      {"../a", "../a"},
      {"a/../..", ".."},
      {"/../a", "/a"},
      {"a/..", "."},
      {"/a/b/../../..", "/"},
      {"a//b", "a/b"},
      {"../../x/..", "../.."},
  };
  for (auto [in, out] : cases) EXPECT_EQ(path_normalize(in), out) << "'" << in << "'";
}

// Empty parts add nothing, and the joined text is normalized afterwards: "/a/b" with "../c"
// becomes "/a/b/../c" and then "/a/c".
TEST(PathOps, Join) {
  const std::pair<Parts, const char*> cases[] = {
      {{}, "."},
      {{""}, "."},
      {{"a", "b", "c"}, "a/b/c"},
      {{"/a", "", "b/"}, "/a/b/"},
      {{"a", "/b"}, "a/b"},  // a later absolute part does not restart
      {{"/a/b", "../c"}, "/a/c"},
      {{"..", "x"}, "../x"},
  };
  for (const auto& [parts, out] : cases) EXPECT_EQ(path_join(parts), out);
}

// The working directory is passed in, so results don't depend on where the test runs. Unlike
// joining, resolving drops a trailing slash: "/x" with "y/" gives "/x/y".
TEST(PathOps, Resolve) {
  const std::pair<Parts, const char*> cases[] = {
      {{}, "/work/dir"},          {{"a", "b"}, "/work/dir/a/b"},
      {{"/x", "y/"}, "/x/y"},     {{"a", "/x", "y"}, "/x/y"},  // the last absolute part starts over
      {{"/x", "", "../.."}, "/"}, {{"../other"}, "/work/other"},
  };
  for (const auto& [parts, out] : cases) EXPECT_EQ(path_resolve(parts, "/work/dir"), out);
}

struct NameCase {
  const char* path;
  const char* dirname;
  const char* basename;
  const char* extname;
};

// Trailing slashes are ignored before splitting. The extension starts at the last dot, so
// "x.tar.gz" gives ".gz" and "b." gives "."; a name whose only dot comes first, such as ".bashrc",
// has none, and neither has "..".
TEST(PathOps, DirnameBasenameExtname) {
  const NameCase cases[] = {
      {"/a/b/c.txt", "/a/b", "c.txt", ".txt"},
      {"/a/b/", "/a", "b", ""},
      {"a", ".", "a", ""},
      {"a/b", "a", "b", ""},
      {"/a", "/", "a", ""},
      {"/", "/", "", ""},
      {"", ".", "", ""},
      {"./x.tar.gz", ".", "x.tar.gz", ".gz"},
      {"/home/u/.bashrc", "/home/u", ".bashrc", ""},
      {"a/b.", "a", "b.", "."},
      {"a/..", "a", "..", ""},
      {"a//b//", "a", "b", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_dirname(c.path), c.dirname) << "'" << c.path << "'";
    EXPECT_EQ(path_basename(c.path), c.basename) << "'" << c.path << "'";
    EXPECT_EQ(path_extname(c.path), c.extname) << "'" << c.path << "'";
  }
}

// The second argument is matched as a plain suffix and needs no dot: "pdf" leaves "report." with
// its dot.
TEST(PathOps, BasenameDropsAMatchingExtension) {
  EXPECT_EQ(path_basename("/a/report.pdf", ".pdf"), "report");
  EXPECT_EQ(path_basename("/a/report.pdf", ".txt"), "report.pdf");
  EXPECT_EQ(path_basename("/a/.pdf", ".pdf"), ".pdf");  // the whole name is not an extension
  EXPECT_EQ(path_basename("/a/report.pdf/", "pdf"), "report.");
}

TEST(PathOps, IsAbsolute) {
  EXPECT_TRUE(path_is_absolute("/"));
  EXPECT_TRUE(path_is_absolute("/a"));
  EXPECT_FALSE(path_is_absolute("a/b"));
  EXPECT_FALSE(path_is_absolute(""));
  EXPECT_FALSE(path_is_absolute("~/a"));
}

// The App names append the application id to the user's directory, while Cache does not. A sub
// path is normalized, so "a/../b.json" ends as "b.json", and an empty one adds no slash.
TEST(PathDirectories, NamedBasesWithAndWithoutSub) {
  const std::string id = "com.example.app";
  EXPECT_EQ(resolve_directory("Home", id, std::nullopt).value(), g_get_home_dir());
  EXPECT_EQ(resolve_directory("Temp", id, std::nullopt).value(), g_get_tmp_dir());
  EXPECT_EQ(resolve_directory("AppData", id, std::nullopt).value(),
            std::string(g_get_user_data_dir()) + "/" + id);
  EXPECT_EQ(resolve_directory("AppConfig", id, std::string("a/../b.json")).value(),
            std::string(g_get_user_config_dir()) + "/" + id + "/b.json");
  EXPECT_EQ(resolve_directory("Cache", id, std::string("")).value(), g_get_user_cache_dir());
}

// Names are case-sensitive: "AppData" is known, "appdata" is not.
TEST(PathDirectories, UnknownNameIsRefused) {
  auto r = resolve_directory("appdata", "id", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "unknown base directory \"appdata\"");
}

// answered tells a failed reply from no reply at all; ok alone would be false in both.
struct Answer {
  bool answered = false;
  bool ok = false;
  std::string text;
};

// The responder keeps a reference to out, so out must outlive the returned invocation.
Invocation call(Payload payload, Answer& out) {
  Invocation inv;
  inv.payload = std::move(payload);
  inv.responder = Responder([&out](bool ok, std::string text) {
    out = {true, ok, std::move(text)};
  });
  return inv;
}

// Replies are JSON text, which is why strings and error messages carry their own quotes. A null
// ext counts as absent, so "b.txt" keeps its ending.
TEST(PathGroup, AnswersAndArgumentErrors) {
  struct Case {
    const char* command;
    Payload payload;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"basename", nlohmann::json{{"path", "/a/b.txt"}, {"ext", ".txt"}}, true, "\"b\""},
      {"basename", nlohmann::json{{"path", "/a/b.txt"}, {"ext", nullptr}}, true, "\"b.txt\""},
      {"is_absolute", nlohmann::json{{"path", "/x"}}, true, "true"},
      {"join", nlohmann::json{{"paths", {"a", "b"}}}, true, "\"a/b\""},
      {"dirname", nlohmann::json::object(), false,
       "\"invalid args `path` for command `dirname`: missing required key path\""},
      {"normalize", nlohmann::json{{"path", 5}}, false,
       "\"invalid args `path` for command `normalize`: invalid type: expected a string\""},
      {"join", nlohmann::json{{"paths", {"a", 1}}}, false,
       "\"invalid args `paths` for command `join`: invalid type: expected a list of strings\""},
      {"extname", RawBytes{1, 2}, false,
       "\"invalid args `path` for command `extname`: expected JSON arguments, found a raw byte "
       "body\""},
  };
  PathGroup group;
  AppHandle app(nullptr);
  for (const auto& c : cases) {
    Answer out;
    Invocation inv = call(c.payload, out);
    // True means the command belongs to the group, even when its arguments are wrong; the error
    // then travels through the responder.
    ASSERT_TRUE(group.handle(app, c.command, inv)) << c.command;
    EXPECT_TRUE(out.answered);
    EXPECT_EQ(out.ok, c.ok) << c.command;
    EXPECT_EQ(out.text, c.text) << c.command;
  }
  Answer out;
  Invocation inv = call(nlohmann::json::object(), out);
  // An unknown command returns false and leaves the invocation unanswered.
  EXPECT_FALSE(group.handle(app, "sep", inv));
  EXPECT_FALSE(out.answered);
}

}  // namespace
}  // namespace kalmora::shell
