// The quit time is saved as serial date-time text; old saves must still parse, and local-time
// conversions must follow the process's time zone.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "progression/serial_time.h"

namespace game {

void PrintTo(const LocalDateTime& t, std::ostream* os) {
  *os << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':' << t.second;
}

namespace {
using namespace std::chrono;
using namespace std::chrono_literals;

constexpr std::int64_t kTicksPerDay = 864'000'000'000;  // 86400 s * 10^7 ticks per second
constexpr std::uint64_t kLocalBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kUtcBit = std::uint64_t{1} << 62;

// Ticks since 0001-01-01 for a calendar date, counted with the standard calendar rather than
// with anything in serial_time.cpp.
std::int64_t TicksAt(sys_days day) { return (day - sys_days{year{1} / January / 1}).count() * kTicksPerDay; }

std::int64_t WithBits(std::int64_t ticks, std::uint64_t bits) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(ticks) | bits);
}

TEST(SerialTime, EpochConstantsMatchTheCalendar) {
  EXPECT_EQ(TicksAt(sys_days{year{1970} / January / 1}), kUnixEpochTicks);
  // The last tick before 10000-01-01.
  EXPECT_EQ(TicksAt(sys_days{year{10000} / January / 1}) - 1, kMaxSerialTicks);
}

TEST(SerialTime, NewYear2020IsTheKnownValue) {
  const sys_days newYear{year{2020} / January / 1};
  const std::int64_t ticks = TicksAt(newYear);
  ASSERT_EQ(ticks, 637134336000000000);
  // The top bit set on a positive count: the int64 is the count minus 2^63.
  const std::int64_t serial = WithBits(ticks, kLocalBit);
  ASSERT_EQ(serial, std::numeric_limits<std::int64_t>::min() + ticks);
  ASSERT_EQ(serial, -8586237700854775807 - 1);

  EXPECT_EQ(ToSerialLocal(newYear), serial);
  EXPECT_EQ(ToSerialText(newYear), "-8586237700854775808");
  EXPECT_EQ(ParseSerialText("-8586237700854775808"), system_clock::time_point(newYear));
  EXPECT_EQ(FromSerial(serial), system_clock::time_point(newYear));
}

TEST(SerialTime, InstantsRoundTripAndEveryKindReadsTheSameInstant) {
  const system_clock::time_point cases[] = {
      sys_days{year{1970} / January / 1},
      sys_days{year{1900} / March / 1} + 6h + 30min,  // before the Unix epoch
      sys_days{year{2026} / December / 22} + 21h + 44min,
      sys_days{year{2038} / January / 19} + 3h + 14min + 8s,  // past 32-bit time_t
      sys_days{year{2100} / June / 15} + 12h + 34min + 56s + 789ms,
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.time_since_epoch().count());
    const std::string text = ToSerialText(t);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '-');  // the local kind always has the top bit set
    EXPECT_EQ(ParseSerialText(text), t);

    const std::int64_t ticks =
        TicksAt(floor<days>(t)) +
        duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(t - floor<days>(t)).count();
    EXPECT_EQ(ToSerialLocal(t), WithBits(ticks, kLocalBit));
    EXPECT_EQ(FromSerial(WithBits(ticks, kUtcBit)), t);
    EXPECT_EQ(FromSerial(ticks), t);
  }
}

TEST(SerialTime, PrecisionBelowATickIsDroppedDownwards) {
  const sys_days newYear{year{2020} / January / 1};
  const std::int64_t ticks = TicksAt(newYear);
  EXPECT_EQ(ToSerialLocal(newYear + 150ns), WithBits(ticks + 1, kLocalBit));
  EXPECT_EQ(ToSerialLocal(newYear - 50ns), WithBits(ticks - 1, kLocalBit));
  EXPECT_EQ(FromSerial(ToSerialLocal(newYear + 199ns)), newYear + 100ns);
}

TEST(SerialTime, TextThatIsNotASerialTimeIsRejected) {
  const std::string pastYear9999 = std::to_string(WithBits(kMaxSerialTicks + 1, kLocalBit));
  const std::string year9999 = std::to_string(WithBits(kMaxSerialTicks, kLocalBit));
  const char* cases[] = {
      "",
      "abc",
      "-",
      "12abc",
      " -8586237700854775808",
      "-8586237700854775808 ",
      "+637134336000000000",
      "0x8000",
      "-99999999999999999999",  // beyond int64
      "99999999999999999999",
      pastYear9999.c_str(),  // beyond 9999-12-31
      year9999.c_str(),      // valid, but past what the system clock can hold
  };
  for (const char* text : cases) {
    EXPECT_EQ(ParseSerialText(text), std::nullopt) << "'" << text << "'";
  }
  EXPECT_EQ(FromSerial(WithBits(kMaxSerialTicks + 1, kUtcBit)), std::nullopt);
}

// Sets TZ for one test and puts the previous value back afterwards.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // The zone by name when the system has its data, else the same rules as a POSIX TZ string.
  static void UseZone(const char* name, const char* posixRules) {
    const bool installed = std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / name);
    setenv("TZ", installed ? name : posixRules, 1);
    tzset();
  }

  std::optional<std::string> saved_;
};

TEST_F(LocalTimeTest, ConvertsBothWaysInTheProcessTimeZone) {
  const struct {
    const char* zone;
    const char* posixRules;
    system_clock::time_point utc;
    LocalDateTime local;
  } cases[] = {
      {"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3", sys_days{year{2020} / January / 1}, {2020, 1, 1, 1, 0, 0}},
      {"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3", sys_days{year{2021} / July / 1} + 12h, {2021, 7, 1, 14, 0, 0}},
      {"America/New_York", "EST5EDT,M3.2.0,M11.1.0", sys_days{year{2020} / January / 1}, {2019, 12, 31, 19, 0, 0}},
      {"America/New_York",
       "EST5EDT,M3.2.0,M11.1.0",
       sys_days{year{2021} / July / 1} + 12h + 30min + 15s,
       {2021, 7, 1, 8, 30, 15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    UseZone(c.zone, c.posixRules);
    EXPECT_EQ(ToLocal(c.utc), c.local);
    EXPECT_EQ(FromLocal(c.local), c.utc);
    // A quit time saved as text comes back as the same wall-clock time.
    const auto parsed = ParseSerialText(ToSerialText(FromLocal(c.local)));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(ToLocal(*parsed), c.local);
  }
}

TEST_F(LocalTimeTest, WallClockTimesOutsideTheDayCarryOver) {
  UseZone("Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3");
  const LocalDateTime lastMinute{2020, 12, 31, 23, 59, 0};
  LocalDateTime oneMinuteLater = lastMinute;
  oneMinuteLater.minute = 60;
  EXPECT_EQ(ToLocal(FromLocal(oneMinuteLater)), (LocalDateTime{2021, 1, 1, 0, 0, 0}));
  EXPECT_EQ(FromLocal(oneMinuteLater) - FromLocal(lastMinute), 60s);
}

}  // namespace
}  // namespace game
