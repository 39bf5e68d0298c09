/*
 * Writes a Unix time as UTC text using integer arithmetic for the calendar. utc_timestamp reads
 * the real-time clock and passes it to format_utc_timestamp, which splits the seconds into days
 * and time of day and gets the date from civil_from_days.
 */
#include "state/timestamp.h"

#include <cstdio>
#include <ctime>

namespace kalmora {
namespace {

struct CivilDate {
  std::int64_t year;
  unsigned month, day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (valid far beyond 0..9999).
CivilDate civil_from_days(std::int64_t z) {
  // Moves the origin to 0000-03-01, so a leap day comes last in its year. Day 0 gives era 4, yoe
  // 369, doy 306 and mp 10, which is 1 January; the final + (m <= 2) makes the year 1970.
  z += 719468;
  // The adjustment rounds down for negative z, so doe stays within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {std::int64_t(yoe) + era * 400 + (m <= 2), m, d};
}

}  // namespace

std::string format_utc_timestamp(std::int64_t unix_seconds, std::uint32_t nanos) {
  std::int64_t days = unix_seconds / 86400;
  std::int64_t secs = unix_seconds % 86400;
  // Division truncates towards zero: -1 gives day 0 and second -1, corrected here to day -1 and
  // second 86399, which is 23:59:59.
  if (secs < 0) {
    secs += 86400;
    days -= 1;
  }
  CivilDate date = civil_from_days(days);
  char year[32];
  if (date.year >= 0 && date.year <= 9999)
    std::snprintf(year, sizeof year, "%04lld", (long long)date.year);
  else
    std::snprintf(year, sizeof year, "%+05lld", (long long)date.year);

  char fraction[16] = "";
  // Picks the shortest width that loses nothing: 500000000 gives ".500", 120000 gives ".000120"
  // and 1500 gives ".000001500". nanos must be below 1000000000.
  if (nanos != 0) {
    if (nanos % 1000000 == 0)
      std::snprintf(fraction, sizeof fraction, ".%03u", nanos / 1000000);
    else if (nanos % 1000 == 0)
      std::snprintf(fraction, sizeof fraction, ".%06u", nanos / 1000);
    else
      std::snprintf(fraction, sizeof fraction, ".%09u", nanos);
  }
  char out[96];
  std::snprintf(out, sizeof out, "%s-%02u-%02uT%02d:%02d:%02d%s+00:00", year, date.month, date.day,
                int(secs / 3600), int(secs / 60 % 60), int(secs % 60), fraction);
  return out;
}

std::string utc_timestamp() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return format_utc_timestamp(now.tv_sec, std::uint32_t(now.tv_nsec));
}

}  // namespace kalmora
