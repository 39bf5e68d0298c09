/*
 * Reads what the relay posts and composes the replies. A post is first split by split_post into
 * its kind, origin, document and remaining text; read_request then parses a complete request text
 * and builds the Invocation, decoding a base64 body where there is one. Failures come back as
 * empty optionals, and a Request may carry an id without a call. The views in a Post point into
 * the caller's text and are valid only as long as it is.
 */
#include "shell/bridge_message.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "shell/relay_json.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

constexpr std::pair<std::string_view, PostKind> kKinds[] = {
    {"call", PostKind::Call}, {"part", PostKind::Part}, {"end", PostKind::End}};

// Takes the text up to the next line break off `text`.
std::optional<std::string_view> take_line(std::string_view& text) {
  auto at = text.find('\n');
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(0, at);
  // Drops the line break as well, so the next call starts at the following line.
  text.remove_prefix(at + 1);
  return line;
}

constexpr std::uint8_t kNotBase64 = 0xFF;

// Indexed by the byte as unsigned: a plain char may be negative for bytes from 0x80 up.
constexpr std::array<std::uint8_t, 256> base64_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotBase64);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}
constexpr auto kBase64Values = base64_values();

}  // namespace

std::optional<Post> split_post(std::string_view text) {
  auto kind = take_line(text);
  if (!kind) return std::nullopt;
  auto origin = take_line(text);
  auto document = origin ? take_line(text) : std::nullopt;
  if (!document) return std::nullopt;
  // The names must match exactly. What is left in `text` after the third line becomes the data,
  // further line breaks included.
  for (auto [name, value] : kKinds)
    if (*kind == name) return Post{value, *origin, *document, text};
  return std::nullopt;
}

Request read_request(std::string_view text, CallerContext caller) {
  Request request;
  auto parsed = parse_relay_json(text);
  // Without a readable object or a numeric id, the request goes back with an empty id, the case
  // reply_text answers without an "id" member.
  if (!parsed || !parsed->is_object()) return request;
  json& msg = *parsed;
  auto id = msg.find("id");
  if (id == msg.end() || !id->is_number()) return request;
  request.id = id->dump();
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string()) return request;
  // Covers the whole message, member names included, and must run before the command string is
  // moved out below.
  if (cmd->get_ref<const std::string&>().starts_with("plugin:") && !holds_only_valid_text(msg))
    return request;

  Invocation inv;
  inv.command = std::move(cmd->get_ref<std::string&>());
  inv.caller = std::move(caller);
  // Raw bytes take precedence over "args"; a call with neither gets an empty object, so the
  // payload is never left as JSON null by omission.
  if (auto bytes = msg.find("bytes"); bytes != msg.end()) {
    auto decoded =
        bytes->is_string() ? decode_base64(bytes->get_ref<const std::string&>()) : std::nullopt;
    if (!decoded) return request;
    inv.payload = std::move(*decoded);
  } else if (auto args = msg.find("args"); args != msg.end()) {
    inv.payload = std::move(*args);
  } else {
    inv.payload = json::object();
  }
  request.call = std::move(inv);
  return request;
}

// The length must be a multiple of four. At most two '=' count as padding; a further one stays in
// the body, where the table refuses it.
std::optional<RawBytes> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  RawBytes out;
  out.reserve(text.size() / 4 * 3);
  const std::size_t body = text.size() - padding;
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < body; ++i) {
    const std::uint8_t v = kBase64Values[static_cast<unsigned char>(text[i])];
    if (v == kNotBase64) return std::nullopt;
    group = (group << 6) | v;
    if (i % 4 == 3) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
    }
  }
  // The last group: two characters give one byte, three give two; the bits
  // past them must be zero, so that each byte string has one text.
  if (padding == 2) {
    // "TQ==" leaves 19 and 16, so group is 1232: its low four bits are zero and the shift gives 77
    // ('M'). "TR==" leaves 1233 and is refused.
    if (group & 0xF) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (padding == 1) {
    if (group & 0x3) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(group >> 10));
    out.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return out;
}

std::string reply_text(std::string_view id, bool ok, std::string_view value) {
  std::string out;
  out.reserve(id.size() + value.size() + 24);
  out.push_back('{');
  // An empty id drops the whole member, comma included, so the result is still valid JSON.
  if (!id.empty()) out.append("\"id\":").append(id).push_back(',');
  out.append(ok ? "\"ok\":true,\"value\":" : "\"ok\":false,\"value\":").append(value);
  out.push_back('}');
  return out;
}

}  // namespace kalmora::shell
