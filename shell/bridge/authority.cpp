/*
 * Decides whether a page's command may run. check classes the caller as local or remote by its
 * origin, has resolves consult the denied table and then the granted one, and refuses when a grant
 * is needed but none matches. Matching narrows from table to grant to label pattern, ending in
 * glob_match. The tables are filled by the constructor and only read afterwards.
 */
#include "bridge/authority.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace kalmora::shell {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// An empty string passes, so an origin ending in a bare ":" is still well formed.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Reads an origin text "scheme://host[:port]". Anything not of that form
// (among it the opaque origin "null") is a remote caller.
bool is_local_caller(std::string_view origin, const AppOrigin& app) {
  auto sep = origin.find("://");
  if (sep == std::string_view::npos) return false;
  std::string_view scheme = origin.substr(0, sep);
  std::string_view rest = origin.substr(sep + 3);
  std::string_view host;
  if (!rest.empty() && rest.front() == '[') {  // IPv6 literal: its colons are not a port
    // The brackets stay in the host: "[::1]:80" gives host "[::1]" and leaves ":80".
    auto close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = rest.substr(0, close + 1);
    rest.remove_prefix(close + 1);
  } else {
    host = rest.substr(0, rest.find(':'));
    rest.remove_prefix(host.size());
  }
  // Only a port may follow the host, and its number plays no part in the comparison.
  if (!rest.empty() && (rest.front() != ':' || !all_digits(rest.substr(1)))) return false;
  return scheme == app.scheme && host == app.host;
}

// An empty pattern list matches no label.
bool any_match(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return glob_match(p, label); });
}

// Every grant is local only, so a remote caller matches none.
bool grant_matches(const CommandGrant& grant, std::string_view webview_label,
                   std::string_view window_label, bool local) {
  return local && (any_match(grant.webview_patterns, webview_label) ||
                   any_match(grant.window_patterns, window_label));
}

bool table_matches(const GrantTable& table, std::string_view command,
                   std::string_view webview_label, std::string_view window_label, bool local) {
  // Commands are looked up by exact name; only labels are matched as patterns.
  auto it = table.find(command);
  if (it == table.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const CommandGrant& g) {
    return grant_matches(g, webview_label, window_label, local);
  });
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view label) {
  // Greedy match with one backtrack point: the last "*" seen.
  std::size_t p = 0, l = 0;
  std::size_t star = std::string_view::npos, star_l = 0;
  while (l < label.size()) {
    // Tested before the literal case, so a "*" in the pattern stays a wildcard even where the
    // label has a "*" too.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_l = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes after it. With
      // "a*bc" on "abbc", "c" fails against the second "b", so the star takes the first "b" and
      // "bc" then fits.
      p = star + 1;
      l = ++star_l;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over means the label was too short: "ab" does not match "a".
  return p == pattern.size();
}

CommandAuthority::CommandAuthority(GrantTable granted, GrantTable denied, bool app_acl)
    : granted_(std::move(granted)), denied_(std::move(denied)), app_acl_(app_acl) {}

bool CommandAuthority::resolves(std::string_view command, std::string_view webview_label,
                                std::string_view window_label, bool local) const {
  // Denials are tested first, so one matching denial outweighs any number of grants.
  if (table_matches(denied_, command, webview_label, window_label, local)) return false;
  return table_matches(granted_, command, webview_label, window_label, local);
}

std::optional<std::string> CommandAuthority::check(std::string_view command,
                                                   std::string_view webview_label,
                                                   std::string_view window_label,
                                                   std::string_view caller_origin,
                                                   const AppOrigin& app) const {
  const bool local = is_local_caller(caller_origin, app);
  const bool resolved = resolves(command, webview_label, window_label, local);
  // A local call to a command without the prefix, with app_acl_ off, passes whatever the tables
  // say. Remote callers always need a grant, and since none matches them they are refused.
  const bool applies = !local || app_acl_ || command.starts_with(kPluginPrefix);
  if (applies && !resolved) return "Command " + std::string(command) + " not allowed by ACL";
  return std::nullopt;
}

// Tests the key alone: labels, origin and the denied table are not consulted.
bool CommandAuthority::is_granted(std::string_view command) const {
  return granted_.find(command) != granted_.end();
}

std::vector<std::string> CommandAuthority::granted_commands() const {
  std::vector<std::string> names;
  names.reserve(granted_.size());
  for (const auto& [name, grants] : granted_) names.push_back(name);
  return names;
}

}  // namespace kalmora::shell
