#pragma once
// The bridge's messages as the relay posts them, read without GTK: three
// lines the relay writes (kind, the calling document's origin, its token)
// and then the page's request as it stands, JSON text
// {"id", "cmd", "args" | "bytes"} with a raw byte body as base64 text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/invocation.h"

namespace kalmora::shell {

enum class PostKind {
  Call,  // a whole request
  Part,  // a piece of a request; more follow
  End,   // the last piece
};

struct Post {
  PostKind kind;
  std::string_view origin;
  std::string_view document;
  std::string_view data;
};

// Nothing for a text that is not a post of the relay.
std::optional<Post> split_post(std::string_view text);

// A request read from its JSON text, on any thread. `id` is the request's id
// as JSON text ("" when it could not be read); `call` holds the command,
// payload and caller, or nothing when the request is malformed. A lone
// surrogate reaches the program's own commands, which refuse the one argument
// holding it; the shell's plugins are not given one.
struct Request {
  std::string id;
  std::optional<Invocation> call;
};
Request read_request(std::string_view text, CallerContext caller);

// Strict base64 (RFC 4648, padded, no white space); nothing when malformed.
std::optional<RawBytes> decode_base64(std::string_view text);

// The answer the relay hands back to the page: {"id":..,"ok":..,"value":..},
// `value` already JSON text; without an id ("") {"ok":..,"value":..}, which
// the relay completes with the id it reads from the request.
std::string reply_text(std::string_view id, bool ok, std::string_view value);

}  // namespace kalmora::shell
