/*
 * Works out POSIX paths as text and finds the user's base directories for page commands.
 * Normalising, joining and resolving all rest on `fold_segments` and `join_segments`, which cut a
 * path into views and put it together again; the dirname, basename and extname functions instead
 * search from the end after trailing slashes are stripped. `resolve_directory` looks a name up in
 * a table of functions, so a directory is asked for at the time of the call. `PathGroup::handle`
 * picks a row by command name, and the row reads its arguments, calls one of these functions and
 * gives a JSON value or an error.
 */
#include "groups/path_group.h"

#include <glib.h>

#include <functional>
#include <map>

#include "app/app.h"
#include "base/gobject_ptr.h"
#include "groups/command_args.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

// The segments of `path` with "." dropped and ".." folded; leading ".." stay
// for a relative path and vanish at the root of an absolute one.
std::vector<std::string_view> fold_segments(std::string_view path, bool absolute) {
  // The segments are views into `path`, so the text behind it must outlive the returned vector.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // `start` may equal the size, as after a trailing "/"; that round yields an empty segment, which
  // is skipped, and leaves `start` one past the size, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    start = end + 1;
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // A ".." removes a real name but not an earlier kept "..": "a/../../b" pushes a, pops it,
      // keeps the second ".." and gives "../b", while "/../b" gives just b.
      if (!out.empty() && out.back() != "..")
        out.pop_back();
      else if (!absolute)
        out.push_back(seg);
      continue;
    }
    out.push_back(seg);
  }
  return out;
}

std::string join_segments(const std::vector<std::string_view>& segments) {
  std::string out;
  for (auto seg : segments) {
    // No separator goes before the first segment, so the result has no leading "/"; callers add it
    // for absolute paths.
    if (!out.empty()) out += '/';
    out += seg;
  }
  return out;
}

// Stops at one character, so "///" becomes "/" and the root is not lost.
std::string_view strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool path_is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string path_normalize(std::string_view path) {
  if (path.empty()) return ".";
  bool absolute = path_is_absolute(path);
  std::string body = join_segments(fold_segments(path, absolute));
  // A relative path that folds away, such as "a/..", is the current directory; an absolute one
  // leaves the body empty and becomes "/" below.
  if (body.empty() && !absolute) body = ".";
  // The trailing slash was lost in folding and is put back from the input: "/a//b/./" gives
  // "/a/b/". An empty body is left alone, or the root would become "//".
  if (!body.empty() && path.back() == '/') body += '/';
  return absolute ? "/" + body : body;
}

std::string path_join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    // Empty parts are skipped so that they add no slash; a leading one would otherwise turn {"",
    // "a"} into the absolute "/a".
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  // A later absolute part does not restart the path: {"a", "/b"} is joined to "a//b" and
  // normalised to "a/b".
  return joined.empty() ? "." : path_normalize(joined);
}

std::string path_resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string resolved;
  // Building from the right lets the loop stop at the last absolute part: {"/x", "/a", "b",
  // "../c"} grows to "../c", "b/../c", "/a/b/../c", never looks at "/x", and folds to "/a/c".
  for (auto it = parts.rbegin(); it != parts.rend() && !path_is_absolute(resolved); ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
  }
  // No absolute part was found, so `cwd` goes in front; with no parts or only empty ones it is the
  // whole path.
  if (!path_is_absolute(resolved))
    resolved = resolved.empty() ? std::string(cwd) : std::string(cwd) + "/" + resolved;
  // The leading "/" is added whatever `resolved` holds, so the result is absolute, and the root
  // comes out as "/" because its segment list is empty.
  return "/" + join_segments(fold_segments(resolved, true));
}

std::string path_dirname(std::string_view path) {
  std::string_view p = strip_trailing_slashes(path);
  auto slash = p.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // The second strip handles repeated slashes between components: "a//b" is cut to "a/" and then
  // to "a".
  std::string_view parent = strip_trailing_slashes(p.substr(0, slash));
  // For "/a" the text before the slash is empty, and for "//a" it is "/"; both have the root as
  // parent.
  if (parent.empty() || parent == "/") return path_is_absolute(path) ? "/" : ".";
  return std::string(parent);
}

std::string path_basename(std::string_view path, std::string_view ext) {
  std::string_view p = strip_trailing_slashes(path);
  // A path of slashes alone has been stripped to "/" and has no last component.
  if (p == "/") return "";
  std::string_view name = p.substr(p.rfind('/') + 1);  // npos + 1 == 0
  // The size must be strictly greater, so ".txt" with the extension ".txt" stays whole, while
  // "a.txt" gives "a". The comparison is exact, including case.
  if (!ext.empty() && name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext)
    name.remove_suffix(ext.size());
  return std::string(name);
}

std::string path_extname(std::string_view path) {
  std::string name = path_basename(path);
  auto dot = name.rfind('.');
  // A dot at the start marks a hidden file and a name made of dots alone, such as "..", has no
  // extension; "a.tar.gz" gives ".gz" and "a." gives ".".
  if (dot == std::string::npos || dot == 0 || name.find_first_not_of('.') == std::string::npos)
    return "";
  return name.substr(dot);
}

namespace {

// Only builds the text; the directory is not created.
std::string own_dir(const char* base, std::string_view identifier) {
  return std::string(base) + "/" + std::string(identifier);
}

std::optional<std::string> special_dir(GUserDirectory which) {
  const char* dir = g_get_user_special_dir(which);
  // GLib gives null for a special directory that is not configured, and a string must not be built
  // from null.
  return dir ? std::optional<std::string>(dir) : std::nullopt;
}

std::optional<std::string> program_dir() {
  // This link names the running executable, so the result depends on neither the working directory
  // nor how the program was started.
  GCharPtr exe(g_file_read_link("/proc/self/exe", nullptr));
  if (!exe) return std::nullopt;
  GCharPtr dir(g_path_get_dirname(exe.get()));
  return std::string(dir.get());
}

std::optional<std::string> bin_dir() {
  // An empty variable counts as unset and falls through to the default under the home directory.
  if (const char* bin = g_getenv("XDG_BIN_HOME"); bin && *bin) return std::string(bin);
  return std::string(g_get_home_dir()) + "/.local/bin";
}

using BaseDir = std::function<std::optional<std::string>(std::string_view identifier)>;

const std::map<std::string, BaseDir, std::less<>>& base_directories() {
  // Built on the first call and then shared. The transparent `std::less<>` lets a string_view be
  // looked up without making a string. Rows that return a plain string always have a directory;
  // those through `special_dir` or `program_dir` may have none.
  static const std::map<std::string, BaseDir, std::less<>> table = {
      {"AppCache", [](auto id) { return own_dir(g_get_user_cache_dir(), id); }},
      {"AppConfig", [](auto id) { return own_dir(g_get_user_config_dir(), id); }},
      {"AppData", [](auto id) { return own_dir(g_get_user_data_dir(), id); }},
      {"AppLocalData", [](auto id) { return own_dir(g_get_user_data_dir(), id); }},
      {"AppLog", [](auto id) { return own_dir(g_get_user_data_dir(), id) + "/logs"; }},
      {"Audio", [](auto) { return special_dir(G_USER_DIRECTORY_MUSIC); }},
      {"Cache", [](auto) { return std::string(g_get_user_cache_dir()); }},
      {"Config", [](auto) { return std::string(g_get_user_config_dir()); }},
      {"Data", [](auto) { return std::string(g_get_user_data_dir()); }},
      {"Desktop", [](auto) { return special_dir(G_USER_DIRECTORY_DESKTOP); }},
      {"Document", [](auto) { return special_dir(G_USER_DIRECTORY_DOCUMENTS); }},
      {"Download", [](auto) { return special_dir(G_USER_DIRECTORY_DOWNLOAD); }},
      {"Executable", [](auto) { return bin_dir(); }},
      {"Font", [](auto) { return std::string(g_get_user_data_dir()) + "/fonts"; }},
      {"Home", [](auto) { return std::string(g_get_home_dir()); }},
      {"LocalData", [](auto) { return std::string(g_get_user_data_dir()); }},
      {"Picture", [](auto) { return special_dir(G_USER_DIRECTORY_PICTURES); }},
      {"Public", [](auto) { return special_dir(G_USER_DIRECTORY_PUBLIC_SHARE); }},
      {"Resource", [](auto) { return program_dir(); }},
      {"Runtime", [](auto) { return std::string(g_get_user_runtime_dir()); }},
      {"Temp", [](auto) { return std::string(g_get_tmp_dir()); }},
      {"Template", [](auto) { return special_dir(G_USER_DIRECTORY_TEMPLATES); }},
      {"Video", [](auto) { return special_dir(G_USER_DIRECTORY_VIDEOS); }},
  };
  return table;
}

}  // namespace

Result<std::string> resolve_directory(std::string_view name, std::string_view identifier,
                                      const std::optional<std::string>& sub) {
  auto& table = base_directories();
  auto it = table.find(name);
  if (it == table.end()) return Error{"unknown base directory \"" + std::string(name) + "\""};
  auto base = it->second(identifier);
  if (!base) return Error{"the " + std::string(name) + " directory is not set up for this user"};
  // Without `sub` the base is returned as it stands; with it, `path_join` also normalises the
  // whole.
  if (!sub) return *base;
  return path_join({*base, *sub});
}

namespace {

Result<std::vector<std::string>> string_list(const CommandArgs& args, std::string_view key) {
  return args.take(key, [](const json& list) -> Result<std::vector<std::string>> {
    // One reason serves both a value that is no list and a list with a wrong item; `take` adds the
    // key and command. An empty list passes, giving "." for join and the working directory for
    // resolve.
    const Error refused{"invalid type: expected a list of strings"};
    if (!list.is_array()) return refused;
    std::vector<std::string> out;
    for (const auto& item : list) {
      if (!item.is_string()) return refused;
      out.push_back(item.get<std::string>());
    }
    return out;
  });
}

// Lifts a string operation over the "path" argument into a command.
template <class F>
Result<json> on_path(const CommandArgs& args, F f) {
  auto path = args.string("path");
  if (!path) return Error{path.error()};
  // `f` may return a string or a bool, so is_absolute answers with a JSON boolean and the others
  // with text.
  return json(f(path.value()));
}

using Handler = std::function<Result<json>(const AppHandle&, const CommandArgs&)>;

const CommandRows<Handler>& command_rows() {
  static const CommandRows<Handler> table = {
      {"basename", Grant::yes,
       [](const AppHandle&, const CommandArgs& args) -> Result<json> {
         auto path = args.string("path");
         if (!path) return Error{path.error()};
         auto ext = args.optional_string("ext");
         if (!ext) return Error{ext.error()};
         // The outer `value` unwraps the Result and `value_or` the optional inside it; an absent
         // extension becomes the empty one, which strips nothing.
         return json(path_basename(path.value(), ext.value().value_or("")));
       }},
      {"dirname", Grant::yes,
       [](const AppHandle&, const CommandArgs& args) {
         return on_path(args, [](const std::string& p) { return path_dirname(p); });
       }},
      {"extname", Grant::yes,
       [](const AppHandle&, const CommandArgs& args) {
         return on_path(args, [](const std::string& p) { return path_extname(p); });
       }},
      {"is_absolute", Grant::yes,
       [](const AppHandle&, const CommandArgs& args) {
         return on_path(args, [](const std::string& p) { return path_is_absolute(p); });
       }},
      {"normalize", Grant::yes,
       [](const AppHandle&, const CommandArgs& args) {
         return on_path(args, [](const std::string& p) { return path_normalize(p); });
       }},
      {"join", Grant::yes,
       [](const AppHandle&, const CommandArgs& args) -> Result<json> {
         auto parts = string_list(args, "paths");
         if (!parts) return Error{parts.error()};
         return json(path_join(parts.value()));
       }},
      {"resolve", Grant::yes,
       [](const AppHandle&, const CommandArgs& args) -> Result<json> {
         auto parts = string_list(args, "paths");
         if (!parts) return Error{parts.error()};
         // The working directory is read on each call and the GLib string is freed by its holder;
         // `path_resolve` itself takes it as an argument and asks the system for nothing.
         GCharPtr cwd(g_get_current_dir());
         return json(path_resolve(parts.value(), cwd.get()));
       }},
      {"resolve_directory", Grant::yes,
       [](const AppHandle& app, const CommandArgs& args) -> Result<json> {
         auto directory = args.string("directory");
         if (!directory) return Error{directory.error()};
         auto sub = args.optional_string("path");
         if (!sub) return Error{sub.error()};
         auto dir =
             resolve_directory(directory.value(), app.context().config.identifier, sub.value());
         if (!dir) return Error{dir.error()};
         return json(dir.value());
       }},
  };
  return table;
}

}  // namespace

std::vector<PageCommand> PathGroup::commands() const { return command_rows().declared(); }

bool PathGroup::handle(const AppHandle& app, const std::string& command, Invocation& inv) {
  const Handler* handler = command_rows().find(command);
  // An unknown command returns false before `inv` is touched, leaving the call unanswered for the
  // caller to deal with.
  if (!handler) return false;
  answer(inv, (*handler)(app, CommandArgs(inv.payload, command)));
  return true;
}

}  // namespace kalmora::shell
