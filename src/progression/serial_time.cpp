/*
 * Converts instants to and from tagged 64-bit tick counts, their decimal text and local calendar
 * fields. Writing runs from ToSerialText through ToSerialLocal; reading runs from ParseSerialText
 * through FromSerial, which checks the range before it converts. ToLocal and FromLocal stand apart
 * from the serials and rely on the C library's time zone rules.
 */
#include "progression/serial_time.h"

#include <charconv>
#include <ctime>
#include <system_error>

namespace game {
namespace {

using Clock = std::chrono::system_clock;
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

constexpr std::uint64_t kLocalKindBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kTickMask = (std::uint64_t{1} << 62) - 1;

// The clock's range in ticks: beyond it, converting ticks to the clock's duration overflows.
constexpr std::int64_t kClockMaxTicks = std::chrono::floor<Ticks>(Clock::duration::max()).count();
// Rounded up while the maximum is rounded down, so both limits lie inside the clock's range.
constexpr std::int64_t kClockMinTicks = std::chrono::ceil<Ticks>(Clock::duration::min()).count();

}  // namespace

std::int64_t ToSerialLocal(Clock::time_point time) {
  std::int64_t ticks = std::chrono::floor<Ticks>(time.time_since_epoch()).count() + kUnixEpochTicks;
  // Only reachable with a clock wider than the nanosecond one; clamp rather than wrap.
  if (ticks < 0) ticks = 0;
  if (ticks > kMaxSerialTicks) ticks = kMaxSerialTicks;
  // kMaxSerialTicks fits in 62 bits, so the kind bit never collides with the count.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(ticks) | kLocalKindBit);
}

std::optional<Clock::time_point> FromSerial(std::int64_t serial) {
  // With both kind bits masked off, ticks cannot be negative and the subtraction below cannot
  // overflow.
  const auto ticks = static_cast<std::int64_t>(static_cast<std::uint64_t>(serial) & kTickMask);
  if (ticks > kMaxSerialTicks) return std::nullopt;
  const std::int64_t sinceUnix = ticks - kUnixEpochTicks;
  // Serial 0 gives -621355968000000000, below a nanosecond clock's minimum of about
  // -92233720368547758 ticks, so it is rejected.
  if (sinceUnix > kClockMaxTicks || sinceUnix < kClockMinTicks) return std::nullopt;
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(Ticks(sinceUnix)));
}

std::string ToSerialText(Clock::time_point time) { return std::to_string(ToSerialLocal(time)); }

std::optional<Clock::time_point> ParseSerialText(std::string_view text) {
  std::int64_t serial = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, serial);
  // from_chars stops at the first character it cannot use: "12x" parses as 12, and only the
  // pointer check rejects it.
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return FromSerial(serial);
}

LocalDateTime ToLocal(Clock::time_point time) {
  // Flooring matters before 1970: half a second before the epoch becomes -1, not 0.
  const auto seconds =
      static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count());
  std::tm tm{};
  if (localtime_r(&seconds, &tm) == nullptr) return {};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

Clock::time_point FromLocal(const LocalDateTime& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;  // let the time zone rules decide whether summer time applies
  return Clock::from_time_t(std::mktime(&tm));
}

}  // namespace game
