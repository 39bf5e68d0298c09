#pragma once
// "plugin:shell": opening addresses with the desktop's default handlers. Only
// web, mail and telephone addresses are opened; this plugin runs no programs.

#include <functional>
#include <string>
#include <string_view>

#include "app/plugin.h"
#include "base/result.h"

namespace kalmora::shell {

// The default address rule: "http://", "https://", "mailto:" or "tel:", then
// a letter, digit or underscore, then at least one more character.
bool may_open_address(std::string_view address);

// Hands an address to whatever opens it.
using UriOpener = std::function<Status(const std::string& uri)>;

// The desktop's default handler for the address's scheme.
Status launch_default_for_uri(const std::string& uri);

// The opener that plugins built without one of their own use, looked up at
// each call; tests replace it to record what would have been opened.
void set_default_uri_opener(UriOpener opener);

class OpenerPlugin : public Plugin {
 public:
  OpenerPlugin() = default;
  explicit OpenerPlugin(UriOpener opener) : opener_(std::move(opener)) {}
  std::string group() const override { return "shell"; }
  std::vector<PageCommand> commands() const override;
  bool handle(const AppHandle& app, const std::string& command, Invocation& inv) override;

 private:
  UriOpener opener_;
};

}  // namespace kalmora::shell
