#pragma once
// The 64-bit serial date-time the game stores its quit time in ("sysStringtime").
//
// The low 62 bits count 100-nanosecond ticks since 0001-01-01 00:00 UTC; the top two bits say
// what kind of time it is. We write the local kind (bit 63 set, so the decimal text is negative)
// and read any kind, since the instant is the same whatever the kind: bit 62 alone marks UTC,
// neither bit an unspecified kind. Used by the progression code when the player quits and when
// the game comes back, to measure time away.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

/// Ticks from 0001-01-01 00:00 UTC to 1970-01-01 00:00 UTC.
inline constexpr std::int64_t kUnixEpochTicks = 621355968000000000;
/// The last tick of 9999-12-31: larger tick counts are not valid serial times.
inline constexpr std::int64_t kMaxSerialTicks = 3155378975999999999;

/// The instant as a local-kind serial time (sub-tick precision is dropped, rounding down).
std::int64_t ToSerialLocal(std::chrono::system_clock::time_point time);

/// The instant a serial time of any kind stands for; nullopt past year 9999 or outside what the
/// system clock can hold (years 1678 to 2262 with this library's nanosecond clock).
std::optional<std::chrono::system_clock::time_point> FromSerial(std::int64_t serial);

/// ToSerialLocal() as decimal text, e.g. "-8586237700854775808" for 2020-01-01 00:00 UTC.
std::string ToSerialText(std::chrono::system_clock::time_point time);

/// Reads text written by ToSerialText() (any kind). nullopt for empty text, anything but a
/// decimal number (leading minus allowed) filling the whole text, or a value FromSerial() rejects.
std::optional<std::chrono::system_clock::time_point> ParseSerialText(std::string_view text);

/// A calendar date and wall-clock time in the process's time zone (TZ). month 1-12, day 1-31.
struct LocalDateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

/// The local wall-clock time of an instant, to the second (rounding down).
LocalDateTime ToLocal(std::chrono::system_clock::time_point time);

/// The instant a local wall-clock time stands for. Out-of-range fields carry over (minute 60 is
/// the next hour); in the repeated hour when clocks go back, the C library picks one of the two.
std::chrono::system_clock::time_point FromLocal(const LocalDateTime& local);

}  // namespace game
