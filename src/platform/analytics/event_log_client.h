#pragma once
// The desktop's analytics: both clients append to one event log, one JSON object per line:
//
//   {"time":"2024-05-01T18:04:12.345Z","client":"custom","name":"In:MainMenu"}
//   {"time":"...","client":"progression","name":"LevelProgression","parameter":"Started","value":"Level7"}
//
// time is UTC wall-clock time with milliseconds. Every event opens the file, appends its line and
// closes it again, so nothing is lost in a buffer and the file may be moved away between events.
// Text that is not valid UTF-8 is written with replacement characters.
//
// The file is created with mode 0600 and never opened through a symbolic link. It is bounded: when
// an event would take it past `maxBytes` it becomes "<file>.1" (replacing the older copy) and a
// fresh log starts.
//
// A log that cannot be written (missing permission, a folder in the way, a link, a full disk) is reported
// once in the debug log; events are dropped until a write succeeds again, which is reported too.
// Nothing here throws.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/analytics/analytics_clients.h"

namespace sl::analytics {

class EventLogClient final : public CustomEventClient, public ProgressionClient {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  static constexpr std::uintmax_t kDefaultMaxBytes = 1 << 20;

  /// `file` is the event log (the app passes Paths::EventLogFile()); its folder is created (0700)
  /// on the first event if missing. `clock` is for tests; the system clock by default.
  explicit EventLogClient(std::filesystem::path file, Clock clock = {}, std::uintmax_t maxBytes = kDefaultMaxBytes);

  void LogEvent(std::string_view name) override;
  void LogEvent(std::string_view name, std::string_view parameterName, std::string_view value) override;

  const std::filesystem::path& File() const { return file_; }
  /// False after a failed write until the next one succeeds.
  bool Writable() const { return !failing_; }

 private:
  void Append(std::string_view client, std::string_view name, const std::string_view* parameter,
              const std::string_view* value);

  std::filesystem::path file_;
  Clock clock_;
  std::uintmax_t maxBytes_;
  bool failing_ = false;
};

/// "2024-05-01T18:04:12.345Z".
std::string FormatUtc(std::chrono::system_clock::time_point t);

}  // namespace sl::analytics
