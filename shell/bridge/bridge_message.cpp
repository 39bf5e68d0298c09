/*
 * Turns the text posts of the relay into typed requests and writes the answers that go back.
 * split_post cuts the header lines off a post and leaves the request text, which read_request
 * turns into an Invocation. It tries the fixed layout of usual_form first, and parses the whole
 * object when that does not fit. The pieces of a Post are views into the text passed in, so that
 * text must outlive them. Apart from constant tables nothing is shared between calls.
 */
#include "bridge/bridge_message.h"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "bridge/relay_json.h"

namespace kalmora::shell {
namespace {

using nlohmann::json;

constexpr std::pair<std::string_view, PostKind> kKinds[] = {
    {"call", PostKind::Call}, {"part", PostKind::Part}, {"end", PostKind::End}};

// Takes the text up to the next line break off `text`.
std::optional<std::string_view> take_line(std::string_view& text) {
  // Without a line break `text` stays untouched and the result is nothing, which differs from an
  // empty line: that gives an empty view.
  auto at = text.find('\n');
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(0, at);
  text.remove_prefix(at + 1);
  return line;
}

constexpr std::uint8_t kNotBase64 = 0xFF;

// Runs at compile time. Every byte outside the alphabet keeps kNotBase64, including '=', so
// padding in the wrong place is refused like any other bad character.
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

// The request as the page API writes it, {"id":<digits>,"cmd":"<plain
// text>","args":<value>}, read without building the outer object: its id,
// command and the text of its arguments. Nothing for any other form, which
// the general reading then takes.
struct Usual {
  std::string_view id, cmd, args;
};
// For {"id":7,"cmd":"open","args":{"a":1}} this gives the views 7, open and {"a":1}. It does not
// check that args is valid JSON; read_request does that by parsing it.
std::optional<Usual> usual_form(std::string_view text) {
  constexpr std::string_view kId = "{\"id\":", kCmd = ",\"cmd\":\"", kArgs = "\",\"args\":";
  if (!text.starts_with(kId) || !text.ends_with('}')) return std::nullopt;
  std::size_t at = kId.size(), digits = 0;
  while (at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9') ++digits;
  // The digits are later copied into the answer as they stand, so they must already be a JSON
  // number: 0 passes, 07 does not. Longer ids are left to the JSON parser.
  if (digits == 0 || digits > 15 || (digits > 1 && text[at] == '0')) return std::nullopt;
  Usual usual;
  usual.id = text.substr(at, digits);
  at += digits;
  if (text.substr(at, kCmd.size()) != kCmd) return std::nullopt;
  at += kCmd.size();
  const std::size_t cmd_at = at;
  while (at < text.size() && text[at] != '"') {
    const unsigned char c = text[at];
    // An escape would need decoding and a byte from 0x80 up would need a UTF-8 check, while this
    // view is used undecoded.
    if (c == '\\' || c < 0x20 || c >= 0x80) return std::nullopt;
    ++at;
  }
  usual.cmd = text.substr(cmd_at, at - cmd_at);
  if (text.substr(at, kArgs.size()) != kArgs) return std::nullopt;
  at += kArgs.size();
  // The text ends with '}' and kArgs with ':', so `at` is still before the last character and the
  // length cannot wrap below zero.
  usual.args = text.substr(at, text.size() - 1 - at);
  return usual;
}

}  // namespace

std::optional<Post> split_post(std::string_view text) {
  auto kind = take_line(text);
  if (!kind) return std::nullopt;
  auto origin = take_line(text);
  auto document = origin ? take_line(text) : std::nullopt;
  if (!document) return std::nullopt;
  for (auto [name, value] : kKinds)
    if (*kind == name) return Post{value, *origin, *document, text};
  return std::nullopt;
}

Request read_request(std::string_view text, CallerContext caller) {
  Request request;
  if (auto usual = usual_form(text)) {
    // The arguments must be one JSON value, up to the closing brace: no
    // member can follow them unread.
    auto args = parse_relay_json(usual->args);
    // Plugin arguments with ill-formed text drop to the general reading, which refuses them too
    // but keeps the id. `caller` is moved only on success, so it is still whole there.
    const bool plugin = usual->cmd.starts_with("plugin:");
    if (args && (!plugin || holds_only_valid_text(*args))) {
      request.id = usual->id;
      Invocation inv;
      inv.command = usual->cmd;
      inv.caller = std::move(caller);
      inv.payload = std::move(*args);
      request.call = std::move(inv);
      return request;
    }
  }
  auto parsed = parse_relay_json(text);
  if (!parsed || !parsed->is_object()) return request;
  json& msg = *parsed;
  auto id = msg.find("id");
  if (id == msg.end() || !id->is_number()) return request;
  // Set before the remaining checks, so that a request refused further down can still be answered
  // under its id.
  request.id = id->dump();
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string()) return request;
  if (cmd->get_ref<const std::string&>().starts_with("plugin:") && !holds_only_valid_text(msg))
    return request;

  Invocation inv;
  inv.command = std::move(cmd->get_ref<std::string&>());
  inv.caller = std::move(caller);
  // A "bytes" member wins over "args". If it is not a string or does not decode, the request fails
  // rather than falling back to the arguments.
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

// Gathers six bits a character and writes three bytes after every fourth. Empty text gives an
// empty body, not a failure.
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
    if (group & 0xF) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (padding == 1) {
    if (group & 0x3) return std::nullopt;
    // "TWE=" leaves the values 19, 22 and 4, so group is 79236: shifted by 10 it gives 77 ('M'),
    // and the low byte after a shift by 2 is 97 ('a').
    out.push_back(static_cast<std::uint8_t>(group >> 10));
    out.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return out;
}

// `id` and `value` are inserted without escaping, so both must be JSON text already.
std::string reply_text(std::string_view id, bool ok, std::string_view value) {
  std::string out;
  out.reserve(id.size() + value.size() + 24);
  out.push_back('{');
  if (!id.empty()) out.append("\"id\":").append(id).push_back(',');
  out.append(ok ? "\"ok\":true,\"value\":" : "\"ok\":false,\"value\":").append(value);
  out.push_back('}');
  return out;
}

}  // namespace kalmora::shell
