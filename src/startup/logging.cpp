/*
 * Filters, formats and writes the program's log records. init_logging_from_env parses the filter
 * text into directives and an optional regex, then publishes one Logger through an atomic pointer,
 * which the free log function loads for each record. Logger::log tests level and target first,
 * then the message pattern, and formats the line before it takes the lock, so the lock covers just
 * the write to the stream.
 */
#include "startup/logging.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>

namespace kalmora {
namespace {

struct LevelName {
  LevelFilter level;
  std::string_view name;
};
constexpr std::array<LevelName, 6> LEVEL_NAMES{{
    {LevelFilter::off, "off"},
    {LevelFilter::error, "error"},
    {LevelFilter::warn, "warn"},
    {LevelFilter::info, "info"},
    {LevelFilter::debug, "debug"},
    {LevelFilter::trace, "trace"},
}};

struct LevelStyle {
  Level level;
  std::string_view label;   // padded to five characters
  std::string_view colour;  // escape sequence
};
constexpr std::array<LevelStyle, 5> LEVEL_STYLES{{
    {Level::error, "ERROR", "\x1b[31m"},
    {Level::warn, "WARN ", "\x1b[33m"},
    {Level::info, "INFO ", "\x1b[32m"},
    {Level::debug, "DEBUG", "\x1b[34m"},
    {Level::trace, "TRACE", "\x1b[36m"},
}};
constexpr std::string_view SUBTLE = "\x1b[90m";
constexpr std::string_view RESET = "\x1b[0m";

// Relies on LEVEL_STYLES having a row for each Level, because the result of find_if is
// dereferenced without a test for the end.
const LevelStyle& style_of(Level level) {
  return *std::find_if(LEVEL_STYLES.begin(), LEVEL_STYLES.end(),
                       [level](const LevelStyle& s) { return s.level == level; });
}

// Sizes are compared first because std::equal reads b as far as a reaches. The casts matter for
// bytes above 0x7F: std::tolower is undefined for negative values other than EOF.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<LevelFilter> parse_level(std::string_view text) {
  for (const auto& entry : LEVEL_NAMES) {
    if (iequals(entry.name, text)) return entry.level;
  }
  return std::nullopt;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  // A text of blanks alone stops here, since npos must not enter the length arithmetic below.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Gives one part more than there are separators: "a,,b" yields "a", "" and "b", and an empty text
// yields one empty part, so parse can read sections[0] without a test. The parts are views into
// text and live no longer than its characters.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

void warn(std::ostream& warnings, std::string_view message) {
  warnings << "warning: " << message << ", ignoring it\n";
}

}  // namespace

// Keeps directives_ sorted by target length, shortest first, with a directive for every target
// counted as length 0. The search in enabled depends on this order.
void LogFilter::add(LogDirective directive) {
  // A later directive for the same target replaces the earlier one.
  auto same = std::find_if(directives_.begin(), directives_.end(),
                           [&](const LogDirective& d) { return d.target == directive.target; });
  // The replacement has the same target and so the same length, which keeps the order without
  // another sort.
  if (same != directives_.end()) {
    *same = std::move(directive);
    return;
  }
  directives_.push_back(std::move(directive));
  std::stable_sort(directives_.begin(), directives_.end(), [](const auto& a, const auto& b) {
    return a.target.value_or("").size() < b.target.value_or("").size();
  });
}

// Splits off the pattern at '/', then the directives at ',', then target and level at '='. For
// "kalmora=debug,off/tab" the directives end up as off for every target followed by debug for
// "kalmora", and the pattern is "tab".
LogFilter LogFilter::parse(std::string_view spec, std::ostream& warnings) {
  LogFilter filter;
  const auto sections = split(spec, '/');
  // A second '/' discards the whole text, directives included, which leaves the default set at the
  // end.
  if (sections.size() > 2) {
    warn(warnings, "invalid logging spec '" + std::string(spec) + "' (too many '/'s)");
  } else {
    for (auto piece : split(sections[0], ',')) {
      piece = trim(piece);
      if (piece.empty()) continue;
      const auto parts = split(piece, '=');
      if (parts.size() > 2) {
        warn(warnings, "invalid logging spec '" + std::string(piece) + "'");
        continue;
      }
      if (parts.size() == 1) {
        // A level alone sets every target; any other word names a target.
        if (auto level = parse_level(piece)) {
          filter.add({std::nullopt, *level});
        } else {
          filter.add({std::string(piece), LevelFilter::trace});
        }
        continue;
      }
      const auto level_text = trim(parts[1]);
      // "kalmora=" with no level admits everything up to trace, just like the bare name "kalmora".
      if (level_text.empty()) {
        filter.add({std::string(parts[0]), LevelFilter::trace});
      } else if (auto level = parse_level(level_text)) {
        filter.add({std::string(parts[0]), *level});
      } else {
        warn(warnings, "invalid logging spec '" + std::string(level_text) + "'");
      }
    }
    if (sections.size() == 2) {
      // A bad pattern costs only the pattern: emplace leaves pattern_ empty when the regex
      // constructor throws, and the directives already added stay in force.
      try {
        filter.pattern_.emplace(std::string(sections[1]));
      } catch (const std::regex_error& error) {
        warn(warnings, std::string("invalid regex filter - ") + error.what());
      }
    }
  }
  // Reached with no directives when the text is empty, when each piece was rejected, or when there
  // is only a pattern: "/tab" passes errors that match "tab" and nothing else.
  if (filter.directives_.empty()) filter.add({std::nullopt, LevelFilter::error});
  return filter;
}

// Walks from the longest target to the shortest, and the first match decides even when it refuses.
// With "info,kalmora=off", target "kalmora_browser" meets off (0), so even error (1) is refused,
// while other targets get info (3) but not debug (4). The comparison needs Level and LevelFilter
// to number their shared names alike.
bool LogFilter::enabled(std::string_view target, Level level) const {
  for (auto it = directives_.rbegin(); it != directives_.rend(); ++it) {
    if (!it->target || target.starts_with(*it->target)) {
      return static_cast<int>(level) <= static_cast<int>(it->level);
    }
  }
  return false;
}

// The pattern may match anywhere in the message, not just the whole of it.
bool LogFilter::matches(std::string_view message) const {
  return !pattern_ || std::regex_search(message.begin(), message.end(), *pattern_);
}

bool colour_enabled(std::string_view style, bool is_terminal) {
  if (style == "always") return true;
  if (style == "never") return false;
  return is_terminal;
}

std::string format_log_record(Level level, std::string_view target, std::string_view message,
                              std::chrono::system_clock::time_point when, bool colour) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // gmtime_r fills this local struct, whereas gmtime would share a static one between threads that
  // format records at the same time.
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);

  const LevelStyle& style = style_of(level);
  std::string line;
  auto subtle = [&](std::string_view text) {
    if (colour)
      line.append(SUBTLE).append(text).append(RESET);
    else
      line.append(text);
  };
  subtle("[");
  line.append(stamp).append(" ");
  if (colour)
    line.append(style.colour).append(style.label).append(RESET);
  else
    line.append(style.label);
  line.append(" ").append(target);
  subtle("]");
  line.append(" ");
  // Indenting after each line feed keeps continuation lines apart from the next record, which
  // starts with "[".
  for (char c : message) {
    line += c;
    if (c == '\n') line.append("    ");
  }
  line += '\n';
  return line;
}

Logger::Logger(LogFilter filter, bool colour, std::ostream& out)
    : filter_(std::move(filter)), colour_(colour), out_(out) {}

void Logger::log(Level level, std::string_view target, std::string_view message) {
  if (!filter_.enabled(target, level) || !filter_.matches(message)) return;
  const std::string line =
      format_log_record(level, target, message, std::chrono::system_clock::now(), colour_);
  // Held for the whole write, so records from different threads do not mix within a line.
  shell::MutexLock lock(mutex_);
  out_ << line << std::flush;
}

namespace {
// The release store pairs with the acquire load in log: a thread that sees the pointer also sees
// the Logger fully constructed.
std::atomic<Logger*> process_logger{nullptr};
std::once_flag process_logger_once;
}  // namespace

void init_logging_from_env() {
  std::call_once(process_logger_once, [] {
    const char* spec = std::getenv("KALMORA_LOG");
    const char* style = std::getenv("KALMORA_LOG_STYLE");
    // Filter warnings go straight to std::cerr because there is no logger yet to carry them. An
    // unset variable is treated as an empty one.
    LogFilter filter = LogFilter::parse(spec ? spec : "", std::cerr);
    const bool colour = colour_enabled(style ? style : "", isatty(STDERR_FILENO) == 1);
    // Never destroyed: threads may still log while the process exits.
    process_logger.store(new Logger(std::move(filter), colour, std::cerr),
                         std::memory_order_release);
  });
}

void log(Level level, std::string_view target, std::string_view message) {
  if (Logger* logger = process_logger.load(std::memory_order_acquire)) {
    logger->log(level, target, message);
  }
}

}  // namespace kalmora
