/*
 * Checks the path from two proc-style text files to the JSON answer. read_system_figures takes the
 * stat file first and the meminfo file second and yields a processor count and byte totals;
 * system_info_from turns those into whole GiB and adds platform and architecture. Fixture files
 * make the numbers exact, while the last test asks the running machine and so checks a lower bound
 * for the processors.
 */
#include "commands/system_info.h"

#include <gtest/gtest.h>

#include "case_names.h"

namespace kalmora {
namespace {

const std::string PROC = std::string(KALMORA_FIXTURES) + "/proc/";

struct FiguresCase {
  const char* meminfo;
  std::uint64_t ram_gb;
  std::uint64_t free_ram_gb;
};
void PrintTo(const FiguresCase& c, std::ostream* os) { *os << c.meminfo; }

class SystemInfoFigures : public testing::TestWithParam<FiguresCase> {};

TEST_P(SystemInfoFigures, MemoryInWholeGiB) {
  const auto& c = GetParam();
  const auto info = system_info_from(read_system_figures(PROC + "stat_4cpu", PROC + c.meminfo));
  EXPECT_EQ(info["ramGB"], c.ram_gb);
  EXPECT_EQ(info["freeRamGB"], c.free_ram_gb);
}

// Shifting right by 30 divides bytes by 2^30, so a total saturated at the 64-bit maximum shows as
// 17,179,869,183 GiB.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, SystemInfoFigures,
    testing::Values(
        // 16,303,420 kB is 15.5 GiB: the fraction is dropped; under 1 GiB available is 0.
        FiguresCase{"meminfo_16g", 15, 0},
        // Without MemAvailable: free + buffers + cached + reclaimable - shared = 3 GiB.
        FiguresCase{"meminfo_no_available", 8, 3},
        // Shared memory above the sum gives 0, not a wrapped-around figure.
        FiguresCase{"meminfo_shmem_exceeds", 8, 0},
        // Figures too large for 64 bits saturate.
        FiguresCase{"meminfo_huge", (~std::uint64_t{0}) >> 30, (~std::uint64_t{0}) >> 30}),
    NamedBy<&FiguresCase::meminfo>{});

// The kB entries become bytes by a factor of 1024. 900,000 kB is about 0.86 GiB, hence freeRamGB 0
// for this fixture.
TEST(SystemInfo, CountsPerProcessorLinesOnly) {
  const auto figures = read_system_figures(PROC + "stat_4cpu", PROC + "meminfo_16g");
  EXPECT_EQ(figures.cpus, 4u);
  EXPECT_EQ(figures.total_memory_bytes, 16303420ull * 1024);
  EXPECT_EQ(figures.available_memory_bytes, 900000ull * 1024);
}

// An absent file is not an error: its figures become 0 and the answer keeps all five keys.
TEST(SystemInfo, UnreadableFilesGiveZero) {
  const auto info = system_info_from(read_system_figures(PROC + "absent", PROC + "absent"));
  EXPECT_EQ(info.dump(),
            R"({"arch":"x86_64","cpus":0,"freeRamGB":0,"platform":"linux","ramGB":0})");
}

TEST(SystemInfo, AnswerHasKeysInOrder) {
  const auto info = system_info_from(read_system_figures(PROC + "stat_4cpu", PROC + "meminfo_16g"));
  EXPECT_EQ(info.dump(),
            R"({"arch":"x86_64","cpus":4,"freeRamGB":0,"platform":"linux","ramGB":15})");
}

TEST(SystemInfo, ReadsThisMachine) {
  const auto info = system_info();
  EXPECT_EQ(info.size(), 5u);
  EXPECT_EQ(info["platform"], "linux");
  EXPECT_EQ(info["arch"], "x86_64");
  EXPECT_TRUE(info["cpus"].is_number_unsigned());
  EXPECT_GE(info["cpus"].get<std::uint64_t>(), 1u);
}

}  // namespace
}  // namespace kalmora
