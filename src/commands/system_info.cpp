/*
 * Reads processor and memory figures from two text files and reports them as JSON with whole
 * gigabytes. Reading is separate from formatting, and the paths are parameters that system_info
 * fills with the /proc files. A file that cannot be opened yields no lines, so its figures come
 * out as 0 and not as an error.
 */
#include "commands/system_info.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <map>
#include <string_view>

namespace kalmora {
namespace {

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

// Comparing with MAX - b avoids the overflow that testing a + b would cause.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > MAX - b ? MAX : a + b; }
std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }
std::uint64_t kib_to_bytes(std::uint64_t kib) { return kib > MAX / 1024 ? MAX : kib * 1024; }

bool is_per_cpu_line(std::string_view line) {
  auto name = line.substr(0, line.find_first_of(" \t"));
  // "cpu0" counts; the summary line "cpu" has length 3 and does not.
  if (!name.starts_with("cpu") || name.size() == 3) return false;
  return name.substr(3).find_first_not_of("0123456789") == std::string_view::npos;
}

std::uint64_t count_cpus(const std::string& stat_path) {
  std::ifstream in(stat_path);
  std::uint64_t count = 0;
  for (std::string line; std::getline(in, line);) {
    if (is_per_cpu_line(line)) ++count;
  }
  return count;
}

// "Name:   1234 kB" lines, values in bytes.
std::map<std::string, std::uint64_t, std::less<>> read_meminfo(const std::string& path) {
  std::map<std::string, std::uint64_t, std::less<>> values;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string_view rest(line);
    rest.remove_prefix(colon + 1);
    // find_first_not_of gives npos when nothing follows the colon, and remove_prefix past the end
    // is undefined, so the count is capped at the size.
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    std::uint64_t kib = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
    // from_chars leaves kib unchanged when the number is too large, so the ceiling is set by hand.
    if (ec == std::errc::result_out_of_range)
      kib = MAX;
    else if (ec != std::errc{})
      continue;
    values.emplace(line.substr(0, colon), kib_to_bytes(kib));
  }
  return values;
}

}  // namespace

SystemFigures read_system_figures(const std::string& stat_path, const std::string& meminfo_path) {
  SystemFigures figures;
  figures.cpus = count_cpus(stat_path);

  const auto mem = read_meminfo(meminfo_path);
  auto get = [&mem](std::string_view name) -> std::uint64_t {
    auto it = mem.find(name);
    return it == mem.end() ? 0 : it->second;
  };
  figures.total_memory_bytes = get("MemTotal");
  // Tests for presence, since get returns 0 for a missing name as well as for a real zero.
  if (mem.contains("MemAvailable")) {
    figures.available_memory_bytes = get("MemAvailable");
  } else {
    // Older kernels: what is free or can be dropped, less shared memory.
    std::uint64_t sum = 0;
    for (auto name : {"MemFree", "Buffers", "Cached", "SReclaimable"}) {
      sum = saturating_add(sum, get(name));
    }
    figures.available_memory_bytes = saturating_sub(sum, get("Shmem"));
  }
  return figures;
}

nlohmann::json system_info_from(const SystemFigures& figures) {
  // The shift by 30 divides by 2^30 and rounds down: a MemTotal of 16303412 kB is about 15.5 GiB
  // and shows as 15.
  return nlohmann::json{{"arch", "x86_64"},
                        {"cpus", figures.cpus},
                        {"freeRamGB", figures.available_memory_bytes >> 30},
                        {"platform", "linux"},
                        {"ramGB", figures.total_memory_bytes >> 30}};
}

nlohmann::json system_info() {
  return system_info_from(read_system_figures("/proc/stat", "/proc/meminfo"));
}

}  // namespace kalmora
