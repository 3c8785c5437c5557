#pragma once
// The two analytics clients the game reports to: one takes a bare event name, the other an event
// name with one named string parameter. Neither returns anything the game reads; a client that
// cannot deliver says so in the debug log and the game goes on. Main thread only.

#include <string_view>

namespace sl::analytics {

class CustomEventClient {
 public:
  virtual ~CustomEventClient() = default;
  virtual void LogEvent(std::string_view name) = 0;

 protected:
  CustomEventClient() = default;
  CustomEventClient(const CustomEventClient&) = default;
  CustomEventClient& operator=(const CustomEventClient&) = default;
};

class ProgressionClient {
 public:
  virtual ~ProgressionClient() = default;
  virtual void LogEvent(std::string_view name, std::string_view parameterName, std::string_view value) = 0;

 protected:
  ProgressionClient() = default;
  ProgressionClient(const ProgressionClient&) = default;
  ProgressionClient& operator=(const ProgressionClient&) = default;
};

}  // namespace sl::analytics
