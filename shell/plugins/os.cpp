/*
 * Answers pages' questions about the operating system from fixed values, GLib and a release
 * version found once at start-up. init stores that version, so it has to run before the page
 * script or the "version" command can give anything but "Unknown". The fixed facts feed both the
 * script and the command table, which keeps the two in agreement. Finding the version goes from
 * os-release files to an external command, and each step yields no value when it has no answer.
 */
#include "plugins/os.h"

#include <glib.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/gobject_ptr.h"
#include "base/json_text.h"
#include "groups/command_args.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

// In order of preference: os_release_version stops at the first one it can open.
const std::vector<std::string> kOsReleaseFiles = {"/etc/os-release", "/usr/lib/os-release"};

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A shell-style value: "double quoted" with backslash escapes, 'single
// quoted', or bare.
std::string unquote(std::string_view v) {
  if (v.empty() || (v.front() != '"' && v.front() != '\'')) return std::string(v);
  char quote = v.front();
  std::string out;
  for (std::size_t i = 1; i < v.size(); ++i) {
    char c = v[i];
    if (c == quote) break;
    if (quote == '"' && c == '\\' && i + 1 < v.size()) c = v[++i];
    out += c;
  }
  return out;
}

// None means the file could not be opened; an empty file gives an empty string, which still counts
// as present.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first run of digits and dots that starts a word, e.g. "22.04.3" in
// "Ubuntu 22.04.3 LTS".
std::optional<std::string> version_in(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Digits inside a word do not count: "v12" has no version, while "9beta" gives "9".
    bool word_start = i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1]));
    if (!word_start || !std::isdigit(static_cast<unsigned char>(text[i]))) continue;
    std::size_t end = i;
    while (end < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
      ++end;
    // The run starts with a digit, so stripping the dots at its end cannot empty it: "12." becomes
    // "12".
    std::string_view found = text.substr(i, end - i);
    while (found.back() == '.') found.remove_suffix(1);
    return std::string(found);
  }
  return std::nullopt;
}

struct Fact {
  std::string_view key;  // as the page global names it, and its command
  std::string_view value;
  bool command;  // the line ending has none
};
constexpr Fact kFixedFacts[] = {
    {"arch", "x86_64", true}, {"eol", "\n", false},       {"exe_extension", "", true},
    {"family", "unix", true}, {"os_type", "linux", true}, {"platform", "linux", true},
};

// A command answers from the release version the plugin read at start-up.
using Handler = std::function<json(const std::string& version)>;

// The fixed facts are added as rows when the table is first built. Their lambdas keep string
// views, which stay valid because the values are string literals.
const CommandRows<Handler>& command_rows() {
  static const CommandRows<Handler> table = [] {
    CommandRows<Handler> rows = {
        {"version", Grant::yes, [](const std::string& version) { return json(version); }},
        {"locale", Grant::yes,
         [](const std::string&) {
           // GLib lists languages by preference, so the first is the user's choice. A "C" locale
           // has no tag and is answered with null.
           const char* const* names = g_get_language_names();
           auto locale = names && names[0] ? bcp47_locale(names[0]) : std::nullopt;
           return locale ? json(*locale) : json();
         }},
        {"hostname", Grant::no, [](const std::string&) { return json(g_get_host_name()); }},
    };
    for (const Fact& f : kFixedFacts)
      if (f.command)
        rows.add({std::string(f.key), Grant::yes,
                  [value = f.value](const std::string&) { return json(value); }});
    return rows;
  }();
  return table;
}

}  // namespace

std::map<std::string, std::string> parse_os_release(std::string_view text) {
  std::map<std::string, std::string> fields;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    std::string_view l = trim(line);
    if (l.empty() || l.front() == '#') continue;
    // Splitting at the first '=' lets a value contain more of them. Lines without a key are
    // skipped, and a repeated key keeps its last value.
    auto eq = l.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    fields[std::string(trim(l.substr(0, eq)))] = unquote(trim(l.substr(eq + 1)));
  }
  return fields;
}

std::optional<std::string> release_from_os_release(
    const std::map<std::string, std::string>& fields) {
  // A blank VERSION_ID counts as missing. "Debian GNU/Linux 12 (bookworm)" then gives "12" from
  // PRETTY_NAME, and a name without a number gives none.
  if (auto it = fields.find("VERSION_ID"); it != fields.end() && !trim(it->second).empty())
    return std::string(trim(it->second));
  if (auto it = fields.find("PRETTY_NAME"); it != fields.end()) return version_in(it->second);
  return std::nullopt;
}

// Blocks until the program exits, so it is worth calling only after the files gave no version.
std::optional<std::string> run_lsb_release() {
  const char* argv[] = {"lsb_release", "-rs", nullptr};
  gchar* out = nullptr;
  gint status = 0;
  bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                          GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
                          nullptr, &out, nullptr, &status, nullptr);
  // Takes ownership before the checks, so output is freed even when the program exits with an
  // error.
  GCharPtr owned(out);
  if (!ran || !g_spawn_check_wait_status(status, nullptr) || !out) return std::nullopt;
  return std::string(out);
}

std::string os_release_version(const std::vector<std::string>& files,
                               const ReleaseCommand& command) {
  for (const auto& file : files) {
    auto text = read_file(file);
    if (!text) continue;
    if (auto version = release_from_os_release(parse_os_release(*text))) return *version;
    break;  // the first file present is the system's description
  }
  // An empty function is allowed and skips this step. The trim removes the newline that ends the
  // command's output, so "12\n" gives "12".
  if (auto out = command ? command() : std::nullopt) {
    std::string_view answer = trim(*out);
    if (!answer.empty() && answer != "n/a") return std::string(answer);
  }
  return "Unknown";
}

std::optional<std::string> bcp47_locale(std::string_view posix) {
  // The encoding and modifier are cut off before the comparison, so "C.UTF-8" is also recognised
  // as "C", and "sr_RS@latin" becomes "sr-RS".
  std::string_view name = posix.substr(0, posix.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
  std::string out(name);
  for (char& c : out)
    if (c == '_') c = '-';
  return out;
}

Status OsPlugin::init(const AppHandle&) {
  version_ = os_release_version(kOsReleaseFiles, run_lsb_release);
  return ok_status();
}

// Carries every fixed fact, including the line ending that has no command, plus the version.
std::string OsPlugin::page_globals_script() const {
  json facts = {{"version", version_}};
  for (const Fact& f : kFixedFacts) facts[std::string(f.key)] = f.value;
  return frozen_global_script("__KALMORA_OS__", facts);
}

std::vector<PageCommand> OsPlugin::commands() const { return command_rows().declared(); }

bool OsPlugin::handle(const AppHandle&, const std::string& command, Invocation& inv) {
  const Handler* handler = command_rows().find(command);
  if (!handler) return false;
  inv.responder.resolve(json_text((*handler)(version_)));
  return true;
}

}  // namespace kalmora::shell
