#pragma once
// The system_info command: platform, architecture, processors and memory.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace kalmora {

// Figures read from the kernel's files; a file that cannot be read gives 0.
struct SystemFigures {
  std::uint64_t cpus = 0;                    // per-processor lines of the stat file
  std::uint64_t total_memory_bytes = 0;      // MemTotal
  std::uint64_t available_memory_bytes = 0;  // MemAvailable, or an estimate without it
};

SystemFigures read_system_figures(const std::string& stat_path, const std::string& meminfo_path);

// {"arch", "cpus", "freeRamGB", "platform", "ramGB"} for the given figures.
nlohmann::json system_info_from(const SystemFigures& figures);

// The answer of system_info, read afresh from /proc/stat and /proc/meminfo.
nlohmann::json system_info();

}  // namespace kalmora
