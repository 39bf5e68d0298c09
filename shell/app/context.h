#pragma once
// What the program tells the shell about itself before the application is
// built: configuration, the page server's lookup, the window icon, package
// data, the command authority and the page API scripts. Read-only once built.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmora::shell {

class CommandAuthority;

struct SemVer {
  unsigned major = 0, minor = 0, patch = 0;
  std::string to_string() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  }
};

// Parses "MAJOR.MINOR.PATCH" (no pre-release or build part).
std::optional<SemVer> parse_semver(std::string_view text);

struct ContextConfig {
  std::string product_name;
  std::string identifier;
  bool global_api_object = true;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string package_name;
};

// One answer of the application origin's page server.
struct ServedResource {
  std::string bytes;
  std::string content_type;
  std::optional<std::string> csp;  // value of the Content-Security-Policy header
};

// Request path (as on the wire, still percent-encoded) -> answer.
using AssetLookup = std::function<ServedResource(std::string_view path)>;

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, R G B A
};

struct AppContext {
  ContextConfig config;
  AssetLookup assets;
  RgbaImage default_window_icon;
  PackageInfo package_info;
  std::shared_ptr<const CommandAuthority> authority;
  std::vector<std::string> page_api_scripts;  // page world, in injection order
};

// One script of shell/js/ as compiled into the program, or "" when absent.
std::string embedded_shell_script(const char* name);

// The page API scripts that ship with the shell and its plugins, in their
// injection order: core, dialog, os, shell.
std::vector<std::string> bundled_page_api_scripts();

}  // namespace kalmora::shell
