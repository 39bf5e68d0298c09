#pragma once
// Which page-facing commands a page may call. The bridge asks the authority
// about every command before any handler runs; a refused call fails with the
// refusal text and reaches no handler. Built once, read-only afterwards, so
// any thread may call its const members.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmora::shell {

// The scheme and host the program's own pages are served from.
struct AppOrigin {
  std::string scheme;  // "kalmora-app"
  std::string host;    // "localhost"
};

// True when `pattern` matches the whole of `label`; "*" matches any run of
// characters, the empty run included. Every other character stands for itself.
bool glob_match(std::string_view pattern, std::string_view label);

// One grant of a command. Grants admit local callers only: a call matches when
// its web-view label matches one of `webview_patterns` or its window label one
// of `window_patterns`.
struct CommandGrant {
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  bool operator==(const CommandGrant&) const = default;
};

// Full command name ("plugin:window|minimize") -> its grants.
using GrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

class CommandAuthority {
 public:
  // `denied` wins over `granted`; with `app_acl` the program's own commands
  // need a grant too.
  CommandAuthority(GrantTable granted, GrantTable denied, bool app_acl);

  // Decides one call. `caller_origin` is the calling document's origin text
  // ("scheme://host[:port]", or "null"); a caller is local when its scheme and
  // host are those of `app`. Returns nullopt when the call may go on to its
  // handler, otherwise the refusal text "Command <name> not allowed by ACL".
  std::optional<std::string> check(std::string_view command, std::string_view webview_label,
                                   std::string_view window_label, std::string_view caller_origin,
                                   const AppOrigin& app) const;

  // Whether the grant table has an entry for the command, whoever calls.
  bool is_granted(std::string_view command) const;

  // Every command with a grant, in name order.
  std::vector<std::string> granted_commands() const;

  const GrantTable& grants() const { return granted_; }

 private:
  bool resolves(std::string_view command, std::string_view webview_label,
                std::string_view window_label, bool local) const;

  GrantTable granted_;
  GrantTable denied_;
  // Whether the program's own (non-"plugin:") commands need a grant too.
  bool app_acl_;
};

}  // namespace kalmora::shell
