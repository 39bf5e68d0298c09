/*
 * Checks and converts the JSON values that commands receive, and words the errors for those that
 * do not fit. The read_ functions work on one value and give a bare reason; the take_ functions
 * hand them to the argument helper together with kCoreWording, which supplies the texts for a
 * missing key and a bytes payload. describe_unexpected names the offending value and relies on
 * format_float and quote_debug to print floating-point numbers and strings.
 */
#include "commands/args.h"

#include <charconv>
#include <cstdio>

#include "bridge/utf8.h"

namespace kalmora {
namespace {

using nlohmann::json;

// A double in the shortest form that reads back the same, laid out as the JSON
// reader prints it: "1.5", "1.0", "0.0001", "1e16", "1.5e-7".
std::string format_float(double value) {
  char buf[64];
  // Scientific form gives one digit before the point and the exponent after it, so 1.5 arrives as
  // "1.5e+00" and is split below into digits "15" and exponent 0.
  auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, result.ptr - buf);

  std::string out;
  if (!text.empty() && text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e + 1);
  // from_chars does not accept a leading plus sign.
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);

  // value = digits * 10^k, and 10^(kk-1) <= value < 10^kk.
  const int length = static_cast<int>(digits.size());
  // kk is the place of the decimal point counted from the first digit, and k the number of zeros
  // to append when it is not negative. For 1.5, length is 2, kk is 1 and k is -1; for 100.0,
  // digits "1" and exponent 2 give kk 3 and k 2.
  const int kk = exponent + 1;
  const int k = kk - length;
  if (k >= 0 && kk <= 16) {
    // Whole numbers below 10^16 get their zeros and ".0", which keeps them apart from integers:
    // 100.0 gives "100.0".
    out += digits;
    out.append(k, '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    // The point falls inside the digits: kk 1 splits "15" into "1.5".
    out += digits.substr(0, kk);
    out += '.';
    out += digits.substr(kk);
  } else if (kk > -5 && kk <= 0) {
    // Small values keep up to four zeros after the point: 0.0001 has kk -3 and gives "0.", "000",
    // "1".
    out += "0.";
    out.append(-kk, '0');
    out += digits;
  } else {
    // Other sizes use an exponent: 1e16 has kk 17, so kk - 1 restores 16.
    out += digits.substr(0, 1);
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

// A text quoted and escaped the way the JSON reader quotes it in messages.
std::string quote_debug(const std::string& text) {
  std::string out = "\"";
  auto hex_escape = [&out](unsigned code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", code);
    out += buf;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          hex_escape(c);
        } else if (c == 0xed && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0xa0) {
          // A lone surrogate, in its generalised UTF-8 form.
          hex_escape(0xd000 | ((static_cast<unsigned char>(text[i + 1]) & 0x3f) << 6) |
                     (static_cast<unsigned char>(text[i + 2]) & 0x3f));
          i += 2;
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
          // C1 control characters are escaped too.
          hex_escape(static_cast<unsigned char>(text[++i]));
        } else {
          // Bytes of longer UTF-8 sequences are copied one at a time and come out unchanged.
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string describe_unexpected(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // The nlohmann parser stores non-negative integers as unsigned and negative ones as signed, so
    // both types need a case.
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + format_float(value.get<double>()) + "`";
    case json::value_t::string:
      return "string " + quote_debug(value.get_ref<const std::string&>());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::binary:
      return "byte array";
    case json::value_t::discarded:
      break;
  }
  return "unknown";
}

std::string invalid_type_reason(const json& value, std::string_view expected) {
  return "invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected);
}

shell::Result<std::string> read_string(const json& value) {
  if (!value.is_string()) return shell::Error{invalid_type_reason(value, "a string")};
  const auto& text = value.get_ref<const std::string&>();
  // A lone surrogate of the page's string arrives in its generalised UTF-8 form.
  if (!shell::is_valid_utf8(text)) return shell::Error{"invalid unicode: lone surrogate in string"};
  return text;
}

shell::Result<bool> read_bool(const json& value) {
  if (!value.is_boolean()) return shell::Error{invalid_type_reason(value, "a boolean")};
  return value.get<bool>();
}

shell::Result<StringMap> read_string_map(const json& value) {
  if (!value.is_object()) return shell::Error{invalid_type_reason(value, "a map")};
  StringMap map;
  for (const auto& [key, member] : value.items()) {
    // The first bad key or member ends the reading and the partial map is dropped; the reason does
    // not name the key.
    if (!shell::is_valid_utf8(key)) return shell::Error{"invalid unicode: lone surrogate in key"};
    auto text = read_string(member);
    if (!text) return shell::Error{text.error()};
    map.emplace(key, std::move(text).value());
  }
  return map;
}

namespace {

std::string core_raw_body(std::string_view command, std::string_view key) {
  std::string reason = "command ";
  reason.append(command)
      .append(" expected a value for key ")
      .append(key)
      .append(" but the IPC call used a bytes payload");
  return reason;
}

std::string core_missing(std::string_view command, std::string_view key) {
  std::string reason = "command ";
  reason.append(command).append(" missing required key ").append(key);
  return reason;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage, which a const at
// namespace scope lacks by default. With null_is_absent false, a null for take_string gives the
// reason "invalid type: null, expected a string".
const shell::ArgumentWording kCoreWording = {
    .raw_body = core_raw_body, .missing = core_missing, .null_is_absent = false};

shell::Result<std::string> take_string(const shell::Payload& payload, std::string_view command,
                                       std::string_view key) {
  return take_value(payload, command, key, read_string);
}

shell::Result<std::optional<std::string>> take_optional_string(const shell::Payload& payload,
                                                               std::string_view command,
                                                               std::string_view key) {
  return core_args(payload, command).take_optional(key, read_string);
}

shell::Result<std::optional<bool>> take_optional_bool(const shell::Payload& payload,
                                                      std::string_view command,
                                                      std::string_view key) {
  return core_args(payload, command).take_optional(key, read_bool);
}

shell::Result<StringMap> take_string_map(const shell::Payload& payload, std::string_view command,
                                         std::string_view key) {
  return take_value(payload, command, key, read_string_map);
}

}  // namespace kalmora
