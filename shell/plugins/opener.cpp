/*
 * Opens an address from a page with the desktop's default handler, after checking it against a
 * short list of schemes. handle answers the call before it returns, whether the address was
 * opened, refused or failed to launch. The launch itself goes through a replaceable function,
 * taken from the plugin or from a process-wide default.
 */
#include "plugins/opener.h"

#include <gio/gio.h>

#include <array>
#include <cctype>

#include "base/gobject_ptr.h"
#include "groups/command_args.h"

namespace kalmora::shell {
namespace {

constexpr std::array<std::string_view, 4> kOpenedPrefixes = {"http://", "https://",
                                                             "mailto:", "tel:"};

// The plugin's one command.
constexpr std::string_view kOpen = "open";

// Returned by reference so that set_default_uri_opener can assign to the one shared instance.
UriOpener& process_default_opener() {
  static UriOpener opener = launch_default_for_uri;
  return opener;
}

}  // namespace

bool may_open_address(std::string_view address) {
  for (auto prefix : kOpenedPrefixes) {
    if (address.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = address.substr(prefix.size());
    auto first = rest.empty() ? 0 : static_cast<unsigned char>(rest.front());
    return rest.size() >= 2 && (std::isalnum(first) || first == '_');
  }
  return false;
}

Status launch_default_for_uri(const std::string& uri) {
  GErrorSlot error;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.out()))
    return Error{std::string("cannot open ") + uri + ": " + error.message()};
  return ok_status();
}

void set_default_uri_opener(UriOpener opener) { process_default_opener() = std::move(opener); }

std::vector<PageCommand> OpenerPlugin::commands() const {
  return {{std::string(kOpen), Grant::yes}};
}

bool OpenerPlugin::handle(const AppHandle&, const std::string& command, Invocation& inv) {
  if (command != kOpen) return false;
  CommandArgs args(inv.payload, command);
  auto path = args.string("path");
  if (!path) {
    inv.responder.reject_text(path.error());
    return true;
  }
  auto with = args.optional_string("with");
  if (!with) {
    inv.responder.reject_text(with.error());
    return true;
  }
  // Refused rather than ignored, so a page is not told that its chosen program was used.
  if (with.value()) {
    inv.responder.reject_text("plugin:shell|open: opening with a named program is not supported");
    return true;
  }
  if (!may_open_address(path.value())) {
    inv.responder.reject_text("plugin:shell|open: the address \"" + path.value() +
                              "\" is not allowed to be opened");
    return true;
  }
  // Both operands are lvalues of the same type, so this binds without copying the function.
  const UriOpener& opener = opener_ ? opener_ : process_default_opener();
  Status opened = opener(path.value());
  if (opened)
    inv.responder.resolve("null");
  else
    inv.responder.reject_text(opened.error());
  return true;
}

}  // namespace kalmora::shell
