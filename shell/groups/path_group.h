#pragma once
// "plugin:path": POSIX path texts worked out as strings (nothing is read from
// the file system), and the user's usual base directories.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/plugin.h"
#include "base/result.h"

namespace kalmora::shell {

// "." and ".." folded, repeated "/" collapsed; a trailing "/" is kept; the
// empty path is ".".
std::string path_normalize(std::string_view path);
// The non-empty parts joined by "/" and normalised; no parts give ".".
std::string path_join(const std::vector<std::string>& parts);
// The parts from right to left up to the first absolute one, on top of
// `cwd` when none is absolute; normalised, without a trailing "/".
std::string path_resolve(const std::vector<std::string>& parts, std::string_view cwd);
// The path without its last component: "/a/b/" gives "/a", "a" gives ".".
std::string path_dirname(std::string_view path);
// The last component, without `ext` when it ends with it (and is not just it).
std::string path_basename(std::string_view path, std::string_view ext = {});
// From the last "." of the last component on; "" when it has none or it
// starts the name (".bashrc").
std::string path_extname(std::string_view path);
bool path_is_absolute(std::string_view path);

// A named base directory ("Home", "AppData", ...), with `sub` joined on when
// given. `identifier` names the application's own directories.
Result<std::string> resolve_directory(std::string_view name, std::string_view identifier,
                                      const std::optional<std::string>& sub);

class PathGroup : public Plugin {
 public:
  std::string group() const override { return "path"; }
  std::vector<PageCommand> commands() const override;
  bool handle(const AppHandle& app, const std::string& command, Invocation& inv) override;
};

}  // namespace kalmora::shell
