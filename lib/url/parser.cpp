/*
 * Parses an absolute URL and writes it back in normal form, using a state machine that reads one
 * code point at a time. The input is decoded and cleaned, the parser's loop passes each code point
 * to the current state, the states fill in a URL record, and the record is turned into text at the
 * end. The states share one pointer and one buffer. A state that meets a character meant for its
 * successor steps the pointer back so that the loop reads it again, and the buffer is emptied
 * before text of another kind goes into it. With no base URL, input without a scheme is refused.
 */
#include "url/parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "url/encoding.h"
#include "url/host.h"

namespace kalmora {

namespace {

using url::append_percent_encoded;
using url::EncodeSet;

// Membership changes the parsing: for these schemes a backslash counts as a slash and the path
// gets at least one segment. A port equal to default_port is dropped; file has none.
struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes = {{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// The result points into the constant table, so it stays valid for the whole run; null means the
// scheme is not special. The comparison is exact, which is enough because the scheme state
// lowercases as it reads.
const SpecialScheme* find_special(std::string_view scheme) {
  for (const SpecialScheme& s : kSpecialSchemes) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  bool has_opaque_path = false;
  std::string opaque_path;
  std::vector<std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

enum class State {
  SchemeStart,
  Scheme,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  PathOrAuthority,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// Lies above the last Unicode code point, 0x10FFFF, so it cannot be confused with a character.
constexpr char32_t kEof = 0xFFFFFFFF;

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool equals_ignore_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool is_single_dot(std::string_view segment) {
  return segment == "." || equals_ignore_case(segment, "%2e");
}

// The escaped spellings count in either case, so "%2E." climbs one level just as ".." does.
bool is_double_dot(std::string_view segment) {
  for (std::string_view form : {"..", ".%2e", "%2e.", "%2e%2e"}) {
    if (equals_ignore_case(segment, form)) return true;
  }
  return false;
}

// "C:" or "C|"; normalised means the colon form only.
template <class Text>
bool is_windows_drive_letter(const Text& text, bool normalized = false) {
  // The size test comes first and keeps both index accesses in range.
  return text.size() == 2 && is_ascii_alpha(text[0]) &&
         (text[1] == ':' || (!normalized && text[1] == '|'));
}

// Leading and trailing C0 controls and spaces go, and tabs and newlines
// anywhere, as when a browser reads a typed or pasted address.
std::u32string clean_input(std::u32string text) {
  auto is_c0_or_space = [](char32_t c) { return c <= 0x20; };
  const auto first = std::find_if_not(text.begin(), text.end(), is_c0_or_space);
  // base() gives the position just after the last character to keep. When everything is trimmed,
  // that is the beginning while first is the end, so the loop below has to test with < rather than
  // != to yield an empty string.
  const auto last = std::find_if_not(text.rbegin(), text.rend(), is_c0_or_space).base();
  std::u32string out;
  for (auto it = first; it < last; ++it) {
    if (*it != '\t' && *it != '\n' && *it != '\r') out.push_back(*it);
  }
  return out;
}

// Good for a single run: run() moves the record out and nothing resets the state.
class Parser {
 public:
  explicit Parser(std::u32string input) : input_(std::move(input)) {}

  std::optional<Url> run();

 private:
  // Reading at or past the end is allowed and gives kEof, which the states handle like any other
  // terminator.
  char32_t at(std::size_t i) const { return i < input_.size() ? input_[i] : kEof; }
  // Lookahead past the current character; empty when that is the last one, so starts_with is then
  // simply false.
  std::u32string_view remaining() const {
    return pointer_ + 1 < input_.size() ? std::u32string_view(input_).substr(pointer_ + 1)
                                        : std::u32string_view();
  }
  bool special() const { return special_ != nullptr; }
  bool is_slash(char32_t c) const { return c == '/' || (special() && c == '\\'); }

  // Each returns false when the input cannot be a URL.
  bool step(char32_t c);
  bool authority(char32_t c);
  bool host(char32_t c);
  bool port(char32_t c);
  bool file_host(char32_t c);
  void path(char32_t c);
  void shorten_path();

  std::u32string input_;
  std::size_t pointer_ = 0;
  State state_ = State::SchemeStart;
  Url url_;
  const SpecialScheme* special_ = nullptr;
  // Code points of the scheme, user info, host or port being read, not yet percent-encoded.
  std::u32string buffer_;
  // The current path segment, encoded as it is read, hence bytes and not code points.
  std::string path_buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  // Stays set across several "@", so once the first colon has been seen, all later user info
  // belongs to the password.
  bool password_token_seen_ = false;
};

std::optional<Url> Parser::run() {
  // The pointer may step back to just before the start, which wraps; the
  // increment at the end of the loop brings it back to 0.
  for (;; ++pointer_) {
    const char32_t c = at(pointer_);
    if (!step(c)) return std::nullopt;
    if (c == kEof && pointer_ >= input_.size()) break;
  }
  return std::move(url_);
}

bool Parser::step(char32_t c) {
  switch (state_) {
    case State::SchemeStart:
      if (!is_ascii_alpha(c)) return false;  // no scheme, and no base to fall back on
      buffer_.push_back(ascii_lower(c));
      state_ = State::Scheme;
      return true;

    case State::Scheme:
      if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer_.push_back(ascii_lower(c));
        return true;
      }
      // Also catches the end of the input, so "localhost" without a colon fails here.
      if (c != ':') return false;
      url_.scheme = url::utf8_encode(buffer_);
      special_ = find_special(url_.scheme);
      buffer_.clear();
      // Has to come before the special() test, because file is in that table too but has states of
      // its own.
      if (url_.scheme == "file") {
        state_ = State::File;
      } else if (special()) {
        state_ = State::SpecialAuthoritySlashes;
      } else if (remaining().starts_with(U'/')) {
        state_ = State::PathOrAuthority;
        ++pointer_;
      } else {
        url_.has_opaque_path = true;
        state_ = State::OpaquePath;
      }
      return true;

    case State::SpecialAuthoritySlashes:
      state_ = State::SpecialAuthorityIgnoreSlashes;
      // Missing slashes are tolerated. In "http:example.com" the pointer steps back, the next
      // state finds no slash to skip, and the authority starts at the "e".
      if (c == '/' && remaining().starts_with(U'/')) {
        ++pointer_;
      } else {
        --pointer_;
      }
      return true;

    case State::SpecialAuthorityIgnoreSlashes:
      if (c != '/' && c != '\\') {
        state_ = State::Authority;
        --pointer_;
      }
      return true;

    case State::PathOrAuthority:
      if (c == '/') {
        state_ = State::Authority;
      } else {
        state_ = State::Path;
        --pointer_;
      }
      return true;

    case State::Authority:
      return authority(c);
    case State::Host:
      return host(c);
    case State::Port:
      return port(c);

    case State::File:
      url_.host = "";
      if (c == '/' || c == '\\') {
        state_ = State::FileSlash;
      } else {
        state_ = State::Path;
        --pointer_;
      }
      return true;

    case State::FileSlash:
      if (c == '/' || c == '\\') {
        state_ = State::FileHost;
      } else {
        state_ = State::Path;
        --pointer_;
      }
      return true;

    case State::FileHost:
      return file_host(c);

    case State::PathStart:
      if (special()) {
        state_ = State::Path;
        if (c != '/' && c != '\\') --pointer_;
      } else if (c == '?') {
        url_.query = "";
        state_ = State::Query;
      } else if (c == '#') {
        url_.fragment = "";
        state_ = State::Fragment;
      } else if (c != kEof) {
        state_ = State::Path;
        if (c != '/') --pointer_;
      }
      return true;

    case State::Path:
      path(c);
      return true;

    case State::OpaquePath:
      if (c == '?') {
        // Set before the state changes, since the query state appends through the optional without
        // testing it.
        url_.query = "";
        state_ = State::Query;
      } else if (c == '#') {
        url_.fragment = "";
        state_ = State::Fragment;
      } else if (c != kEof) {
        append_percent_encoded(url_.opaque_path, c, EncodeSet::C0Control);
      }
      return true;

    case State::Query:
      if (c == '#') {
        url_.fragment = "";
        state_ = State::Fragment;
      } else if (c != kEof) {
        append_percent_encoded(*url_.query, c,
                               special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
      }
      return true;

    case State::Fragment:
      if (c != kEof) append_percent_encoded(*url_.fragment, c, EncodeSet::Fragment);
      return true;
  }
  return false;
}

bool Parser::authority(char32_t c) {
  if (c == '@') {
    // An earlier "@" turns out to be part of the user info and is put back in escaped form. For
    // "a@b@h" the second "@" finds "b" in the buffer, makes it "%40b" and appends that to the user
    // name "a".
    if (at_sign_seen_) buffer_.insert(0, U"%40");
    at_sign_seen_ = true;
    for (char32_t b : buffer_) {
      if (b == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_percent_encoded(password_token_seen_ ? url_.password : url_.username, b,
                             EncodeSet::Userinfo);
    }
    buffer_.clear();
    return true;
  }
  if (c == kEof || is_slash(c) || c == '?' || c == '#') {
    if (at_sign_seen_ && buffer_.empty()) return false;  // user info without a host
    pointer_ -= buffer_.size() + 1;
    buffer_.clear();
    state_ = State::Host;
    return true;
  }
  buffer_.push_back(c);
  return true;
}

bool Parser::host(char32_t c) {
  // Inside brackets a colon belongs to an IPv6 literal, so in "[::1]:80" only the last one starts
  // the port.
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return false;
    url_.host = url::parse_host(buffer_, !special());
    if (!url_.host) return false;
    buffer_.clear();
    state_ = State::Port;
    return true;
  }
  if (c == kEof || is_slash(c) || c == '?' || c == '#') {
    // The terminator is left for the path start state, which needs it to tell a path from a query
    // or a fragment.
    --pointer_;
    if (special() && buffer_.empty()) return false;
    url_.host = url::parse_host(buffer_, !special());
    if (!url_.host) return false;
    buffer_.clear();
    state_ = State::PathStart;
    return true;
  }
  if (c == '[') inside_brackets_ = true;
  if (c == ']') inside_brackets_ = false;
  buffer_.push_back(c);
  return true;
}

bool Parser::port(char32_t c) {
  if (is_ascii_digit(c)) {
    buffer_.push_back(c);
    return true;
  }
  if (c != kEof && !is_slash(c) && c != '?' && c != '#') return false;
  // A colon with no digits after it is accepted and leaves the port unset.
  if (!buffer_.empty()) {
    std::uint32_t value = 0;
    for (char32_t digit : buffer_) {
      value = value * 10 + (digit - '0');
      // Testing after each digit keeps the value from overflowing however long the input is: it is
      // at most 65535 * 10 + 9 before the test. Leading zeros do no harm, "0080" reads as 80.
      if (value > 65535) return false;
    }
    const bool is_default = special() && special_->default_port == value;
    url_.port = is_default ? std::nullopt : std::optional<std::uint16_t>(value);
    buffer_.clear();
  }
  state_ = State::PathStart;
  --pointer_;
  return true;
}

bool Parser::file_host(char32_t c) {
  if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
    buffer_.push_back(c);
    return true;
  }
  --pointer_;
  // The host stays the empty one set by the file state. "C|" passes here too and gets its colon
  // when the path state stores the segment.
  if (is_windows_drive_letter(buffer_)) {
    // "file://C:/" names a drive, not a host: the path state takes the
    // buffer over as its first segment.
    path_buffer_ = url::utf8_encode(buffer_);
    buffer_.clear();
    state_ = State::Path;
    return true;
  }
  if (buffer_.empty()) {
    url_.host = "";
  } else {
    url_.host = url::parse_host(buffer_, false);
    if (!url_.host) return false;
    if (*url_.host == "localhost") url_.host = "";
  }
  buffer_.clear();
  state_ = State::PathStart;
  return true;
}

void Parser::shorten_path() {
  if (url_.scheme == "file" && url_.path.size() == 1 &&
      is_windows_drive_letter(url_.path[0], true)) {
    return;
  }
  if (!url_.path.empty()) url_.path.pop_back();
}

// Collects a segment until a terminator, then stores or resolves it. For "/a/b/../c" the path
// grows to a, b, loses b at "..", and ends as a, c.
void Parser::path(char32_t c) {
  const bool ends_segment = c == kEof || is_slash(c) || c == '?' || c == '#';
  if (!ends_segment) {
    append_percent_encoded(path_buffer_, c, EncodeSet::Path);
    return;
  }
  if (is_double_dot(path_buffer_)) {
    shorten_path();
    // A dot segment at the very end still leaves a trailing slash, which takes an empty segment:
    // "/a/.." becomes "/". If a slash follows, the next segment supplies it.
    if (!is_slash(c)) url_.path.emplace_back();
  } else if (is_single_dot(path_buffer_)) {
    if (!is_slash(c)) url_.path.emplace_back();
  } else {
    if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(path_buffer_)) {
      path_buffer_[1] = ':';
    }
    url_.path.push_back(path_buffer_);
  }
  path_buffer_.clear();
  if (c == '?') {
    url_.query = "";
    state_ = State::Query;
  } else if (c == '#') {
    url_.fragment = "";
    state_ = State::Fragment;
  }
}

std::string serialize(const Url& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += "@";
    }
    out += *url.host;
    if (url.port) out += ":" + std::to_string(*url.port);
  }
  if (url.has_opaque_path) {
    out += url.opaque_path;
  } else {
    // Without a host, a path starting with an empty segment would read as
    // "//host"; "/." keeps it a path.
    if (!url.host && url.path.size() > 1 && url.path[0].empty()) out += "/.";
    for (const std::string& segment : url.path) out += "/" + segment;
  }
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

}  // namespace

// Cleaning has to follow decoding, as it works on code points, and precede parsing, which does not
// skip blanks. Input that is all blanks becomes empty and fails in the first state.
std::optional<std::string> parse_absolute_url(std::string_view input) {
  Parser parser(clean_input(url::utf8_decode(input)));
  const auto url = parser.run();
  if (!url) return std::nullopt;
  return serialize(*url);
}

}  // namespace kalmora
