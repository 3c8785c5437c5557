/*
 * Turns each analytics event into one line of JSON and appends it to a log on disk before the call
 * returns. Both LogEvent overloads funnel into Append, which stamps the time, serialises, opens,
 * rotates if needed, writes and closes. The only state carried between events is failing_, which
 * limits debug messages to changes between working and failing.
 */
#include "platform/analytics/event_log_client.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/private_file.h"

namespace sl::analytics {

namespace {

std::string Reason(int error) { return error != 0 ? std::strerror(error) : std::string("write failed"); }

}  // namespace

std::string FormatUtc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch());
  // The cast truncates towards zero, so times before 1970 leave a negative remainder: -1 ms gives
  // 0 s and -1, which the borrow turns into -1 s and 999, printed as 1969-12-31T23:59:59.999Z.
  auto secs = duration_cast<seconds>(ms);
  long long millis = (ms - secs).count();
  if (millis < 0) {  // before 1970: borrow from the seconds so the fraction stays positive
    millis += 1000;
    secs -= seconds(1);
  }
  const std::time_t whole = static_cast<std::time_t>(secs.count());
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char fraction[24];
  std::snprintf(fraction, sizeof fraction, ".%03lldZ", millis);
  return std::string(text, n) + fraction;
}

EventLogClient::EventLogClient(std::filesystem::path file, Clock clock, std::uintmax_t maxBytes)
    : file_(std::move(file)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      maxBytes_(maxBytes) {}

void EventLogClient::LogEvent(std::string_view name) { Append("custom", name, nullptr, nullptr); }

void EventLogClient::LogEvent(std::string_view name, std::string_view parameterName, std::string_view value) {
  Append("progression", name, &parameterName, &value);
}

void EventLogClient::Append(std::string_view client, std::string_view name, const std::string_view* parameter,
                            const std::string_view* value) {
  // The ordered type keeps keys in insertion order, so every line starts with time, client, name.
  nlohmann::ordered_json line;
  line["time"] = FormatUtc(clock_());
  line["client"] = client;
  line["name"] = name;
  // A null pointer omits the key, while an empty string is still written as "".
  if (parameter) line["parameter"] = *parameter;
  if (value) line["value"] = *value;
  // Scene names come from content; a stray byte must not cost the event (or throw).
  const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

  std::string problem;
  if (file_.has_parent_path()) files::CreatePrivateFolders(file_.parent_path(), problem);  // the open reports it
  int fd = files::OpenPrivateAppend(file_, problem);
  // The size passed includes the newline, and the returned descriptor replaces the old one, so ok
  // must be computed after this.
  if (fd >= 0) fd = files::RotateIfFull(fd, file_, text.size(), maxBytes_, problem);
  bool ok = fd >= 0;
  if (ok) {
    // Cleared so a stale error is not blamed; if it stays 0, Reason falls back to "write failed".
    errno = 0;
    ok = files::WriteAll(fd, text.data(), text.size());
    if (!ok) problem = Reason(errno);
    ::close(fd);
  }
  if (!ok && !failing_) {
    failing_ = true;
    debug::Log("analytics: cannot write the event log " + file_.string() + " (" + problem +
               "); events are dropped until it can be written");
  } else if (ok && failing_) {
    failing_ = false;
    debug::Log("analytics: the event log " + file_.string() + " can be written again");
  }
}

}  // namespace sl::analytics
