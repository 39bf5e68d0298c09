#pragma once
// RFC 3339 time stamps in UTC, as every record that holds a time writes them:
// seconds always, a fraction of 3, 6 or 9 digits only when it is not zero,
// and the offset written "+00:00".

#include <cstdint>
#include <string>

namespace kalmora {

std::string utc_timestamp();
std::string format_utc_timestamp(std::int64_t unix_seconds, std::uint32_t nanoseconds);

}  // namespace kalmora
