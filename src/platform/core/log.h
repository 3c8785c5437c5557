#pragma once
// Debug log: plain lines for developers, never shown to the player.
//
// Every line goes to standard error and, once SetLogFile() has been called, to a log file.
// Tests capture lines with a LogCapture to check the exact text of a diagnostic.
// Called from the main thread only (the game has no worker threads).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sl::debug {

/// Writes one line (no trailing newline needed) to every sink.
void Log(std::string_view line);

/// Bound on the log file: past it the file becomes "<file>.1" (replacing the older copy) and a
/// fresh file starts, so the log never takes more than twice this on disk.
constexpr std::uintmax_t kDefaultLogFileBytes = 1 << 20;

/// Also append every later line to this file (created with mode 0600 if missing). Returns false,
/// and says so once on standard error, when the file cannot be opened - a symbolic link or anything
/// but a regular file is refused, never followed; logging then goes on to standard error only.
bool SetLogFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kDefaultLogFileBytes);

/// Turns the standard-error copy on or off (tests keep their output quiet; on by default).
void SetEchoToStderr(bool on);
bool EchoesToStderr();

/// Collects every line logged while it lives. Captures nest; each sees every line.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }
  /// True when some captured line equals `line` exactly.
  bool Contains(std::string_view line) const;
  /// True when some captured line contains `fragment`.
  bool ContainsFragment(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  friend void Log(std::string_view line);
  std::vector<std::string> lines_;
};

}  // namespace sl::debug
