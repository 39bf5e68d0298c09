#pragma once
// "plugin:os": operating-system facts. The fixed facts reach pages through a
// read-only global defined before any page script; the locale and the host
// name are commands.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/plugin.h"

namespace kalmora::shell {

// KEY=value lines of an os-release file, values unquoted.
std::map<std::string, std::string> parse_os_release(std::string_view text);

// VERSION_ID, else the version number inside PRETTY_NAME.
std::optional<std::string> release_from_os_release(
    const std::map<std::string, std::string>& fields);

// Output of the release-description command, or none when it cannot run.
using ReleaseCommand = std::function<std::optional<std::string>()>;
std::optional<std::string> run_lsb_release();

// The release version: the first readable os-release file of `files` that
// names one, else the command's answer, else "Unknown".
std::string os_release_version(const std::vector<std::string>& files,
                               const ReleaseCommand& command);

// "en_US.UTF-8" -> "en-US"; none for "C" and "POSIX".
std::optional<std::string> bcp47_locale(std::string_view posix_locale);

class OsPlugin : public Plugin {
 public:
  std::string group() const override { return "os"; }
  std::vector<PageCommand> commands() const override;
  Status init(const AppHandle& app) override;
  std::string page_globals_script() const override;
  bool handle(const AppHandle& app, const std::string& command, Invocation& inv) override;

 private:
  std::string version_ = "Unknown";
};

}  // namespace kalmora::shell
