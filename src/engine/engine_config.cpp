#include "engine/engine_config.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <vector>

#include "bridge/utf8.h"

namespace kalmora {
namespace {

using nlohmann::json;

struct EngineName {
  EngineKind kind;
  std::string_view name;
};
constexpr std::array<EngineName, 2> ENGINE_NAMES{{
    {EngineKind::webview, "webview"},
    {EngineKind::servo, "servo"},
}};

constexpr std::array<std::string_view, 5> FIELD_NAMES{
    "active_engine", "servo_available", "webview_version", "servo_version", "last_switched"};

bool is_field_name(std::string_view key) {
  for (auto name : FIELD_NAMES) {
    if (name == key) return true;
  }
  return false;
}

// Builds the document like the library's own parser, but notes a repeated key
// where the file format forbids one: among the record's fields, and inside the
// one-member object form of the engine name. The library keeps the last value
// of a repeated key, which would hide such a file's fault.
class StrictBuilder : public nlohmann::json_sax<json> {
 public:
  json root;
  bool forbidden_duplicate = false;

  bool null() override { return place(nullptr); }
  bool boolean(bool value) override { return place(value); }
  bool number_integer(number_integer_t value) override { return place(value); }
  bool number_unsigned(number_unsigned_t value) override { return place(value); }
  bool number_float(number_float_t value, const string_t&) override { return place(value); }
  bool string(string_t& value) override { return place(value); }
  bool binary(binary_t& value) override { return place(json::binary(value)); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& key) override {
    Frame& top = stack_.back();
    const bool repeated = top.container->contains(key);
    if (repeated && (top.rule == DuplicateRule::any ||
                     (top.rule == DuplicateRule::fields && is_field_name(key)))) {
      forbidden_duplicate = true;
    }
    top.key = key;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class DuplicateRule { allowed, fields, any };
  struct Frame {
    json* container;
    DuplicateRule rule;
    std::string key;  // the member being read, in an object
  };

  json* insert(json value) {
    if (stack_.empty()) {
      root = std::move(value);
      return &root;
    }
    Frame& top = stack_.back();
    if (top.container->is_array()) {
      top.container->push_back(std::move(value));
      return &top.container->back();
    }
    json& slot = (*top.container)[top.key];
    slot = std::move(value);
    return &slot;
  }

  bool place(json value) {
    insert(std::move(value));
    return true;
  }

  // Where an object lies decides which repeated keys make the file unusable.
  DuplicateRule rule_for_new_container() const {
    if (stack_.empty()) return DuplicateRule::fields;
    if (stack_.size() == 1) {
      const Frame& parent = stack_.back();
      const bool engine_member = parent.container->is_object()
                                     ? parent.key == "active_engine"
                                     : parent.container->empty();  // first array element
      if (engine_member) return DuplicateRule::any;
    }
    return DuplicateRule::allowed;
  }

  bool open(json container) {
    const DuplicateRule rule = rule_for_new_container();
    json* placed = insert(std::move(container));
    stack_.push_back(Frame{placed, rule, {}});
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  std::vector<Frame> stack_;
};

// A string naming an engine, or a one-member object {"<name>": null}.
std::optional<EngineKind> to_engine_kind(const json& value) {
  const std::string* name = nullptr;
  if (value.is_string()) {
    name = &value.get_ref<const std::string&>();
  } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    name = &value.begin().key();
  }
  if (name == nullptr) return std::nullopt;
  for (const auto& entry : ENGINE_NAMES) {
    if (entry.name == *name) return entry.kind;
  }
  return std::nullopt;
}

// Converts the five field values, in declaration order; last may be null for
// an absent member.
std::optional<EngineConfig> to_config(const json& engine, const json& servo_available,
                                      const json& webview_version, const json& servo_version,
                                      const json* last_switched) {
  auto kind = to_engine_kind(engine);
  if (!kind || !servo_available.is_boolean() || !webview_version.is_string() ||
      !servo_version.is_string()) {
    return std::nullopt;
  }
  EngineConfig config;
  config.active_engine = *kind;
  config.servo_available = servo_available.get<bool>();
  config.webview_version = webview_version.get<std::string>();
  config.servo_version = servo_version.get<std::string>();
  if (last_switched != nullptr && !last_switched->is_null()) {
    if (!last_switched->is_string()) return std::nullopt;
    config.last_switched = last_switched->get<std::string>();
  }
  return config;
}

std::optional<EngineConfig> from_object(const json& object) {
  for (auto required : std::span(FIELD_NAMES).first(4)) {  // last_switched may be absent
    if (!object.contains(required)) return std::nullopt;
  }
  auto last = object.find("last_switched");
  return to_config(object.at("active_engine"), object.at("servo_available"),
                   object.at("webview_version"), object.at("servo_version"),
                   last == object.end() ? nullptr : &*last);
}

std::optional<EngineConfig> from_array(const json& array) {
  if (array.size() != FIELD_NAMES.size()) return std::nullopt;
  return to_config(array[0], array[1], array[2], array[3], &array[4]);
}

std::string join(std::string left, std::string_view right) {
  if (!left.empty() && left.back() != '/') left += '/';
  left += right;
  return left;
}

const char* non_empty(const char* value) {
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::optional<std::string> user_database_home() {
  const long recommended = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(recommended > 0 ? static_cast<std::size_t>(recommended) : 512);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Larger engine files are unusable: the record is a few short texts.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

// The whole file, or nullopt when it cannot be read. Only a regular file is
// read: the open never waits (a FIFO would until something writes to it) and
// a device such as /dev/zero, or a file past the size cap, is refused.
std::optional<std::string> read_file(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
    return std::nullopt;
  }
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(chunk, static_cast<std::size_t>(n));
    // The file may have grown since it was measured.
    if (text.size() > kMaxFileBytes) return std::nullopt;
  }
}

}  // namespace

std::string_view engine_kind_name(EngineKind kind) {
  for (const auto& entry : ENGINE_NAMES) {
    if (entry.kind == kind) return entry.name;
  }
  return {};
}

std::string engine_config_path_from(const char* xdg_config_home, const char* home,
                                    const std::function<std::optional<std::string>()>& user_home) {
  std::string config_dir;
  if (const char* xdg = non_empty(xdg_config_home); xdg != nullptr && xdg[0] == '/') {
    config_dir = xdg;
  } else if (const char* h = non_empty(home)) {
    config_dir = join(h, ".config");
  } else if (auto looked_up = user_home()) {
    config_dir = join(*looked_up, ".config");
  } else {
    config_dir = ".";
  }
  return join(join(config_dir, "kalmora-browser"), "engine.json");
}

std::string engine_config_path() {
  return engine_config_path_from(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                                 user_database_home);
}

std::optional<EngineConfig> parse_engine_config(std::string_view text) {
  // The library would skip a leading byte-order mark; the format does not.
  if (text.starts_with("\xEF\xBB\xBF") || !shell::is_valid_utf8(text)) return std::nullopt;
  StrictBuilder builder;
  if (!json::sax_parse(text, &builder) || builder.forbidden_duplicate) return std::nullopt;
  if (builder.root.is_object()) return from_object(builder.root);
  if (builder.root.is_array()) return from_array(builder.root);
  return std::nullopt;
}

EngineConfig load_engine_config() {
  const std::string path = engine_config_path();
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::status(path, error)) || error) return {};
  auto text = read_file(path);
  if (!text) return {};
  auto config = parse_engine_config(*text);
  if (!config) return {};
  // This build has no other engine: a stored servo choice falls back.
  if (config->active_engine == EngineKind::servo) {
    config->active_engine = EngineKind::webview;
    config->servo_available = false;
  }
  return *config;
}

}  // namespace kalmora
