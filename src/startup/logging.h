#pragma once
// The process-wide logger, configured once from the environment:
// KALMORA_LOG holds the level filter ("info", "kalmora=debug,other=off/regex")
// and KALMORA_LOG_STYLE the colour style ("auto", "always", "never").
// Records go to standard error, one line each.

#include <chrono>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "threads/mutex.h"

namespace kalmora {

enum class Level { error = 1, warn, info, debug, trace };

// The most verbose level a directive admits; off admits nothing.
enum class LevelFilter { off = 0, error, warn, info, debug, trace };

struct LogDirective {
  std::optional<std::string> target;  // none: every target
  LevelFilter level;
};

class LogFilter {
 public:
  // Parses a level-filter text; an empty text means errors only. Every part
  // that cannot be used is reported to warnings as "warning: {}, ignoring it"
  // and left out.
  static LogFilter parse(std::string_view spec, std::ostream& warnings);

  // Whether the directive with the longest target prefixing target admits level.
  bool enabled(std::string_view target, Level level) const;
  // Whether message passes the message pattern, if there is one.
  bool matches(std::string_view message) const;

  bool has_pattern() const { return pattern_.has_value(); }

 private:
  void add(LogDirective directive);

  std::vector<LogDirective> directives_;
  std::optional<std::regex> pattern_;
};

// Whether records are coloured: "always" and "never" decide; any other style,
// or none (empty), colours only a terminal.
bool colour_enabled(std::string_view style, bool is_terminal);

// One record as written: "[2025-03-01T09:15:02Z INFO  target] message",
// further lines of the message indented by four blanks, ending in a line feed.
std::string format_log_record(Level level, std::string_view target, std::string_view message,
                              std::chrono::system_clock::time_point when, bool colour);

// Writes admitted records to out; callable from any thread.
class Logger {
 public:
  Logger(LogFilter filter, bool colour, std::ostream& out);
  void log(Level level, std::string_view target, std::string_view message);

 private:
  LogFilter filter_;
  bool colour_;
  shell::Mutex mutex_;
  std::ostream& out_ KALMORA_GUARDED_BY(mutex_);
};

// Installs the process-wide logger from KALMORA_LOG and KALMORA_LOG_STYLE,
// writing warnings about the filter to standard error. Later calls do nothing.
void init_logging_from_env();

// Writes one record through the process-wide logger; nothing before it is
// installed.
void log(Level level, std::string_view target, std::string_view message);

}  // namespace kalmora
