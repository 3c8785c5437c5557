/*
 * Sends each log line to standard error, to an optional file and to the live captures, in that
 * order. All sinks hang off one static state that SetLogFile, the echo switch and the LogCapture
 * objects change and Log reads. Trouble with the file is reported straight to standard error and
 * leaves the other sinks working.
 */
#include "platform/core/log.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/private_file.h"

namespace sl::debug {
namespace {

struct Sinks {
  std::filesystem::path path;
  int fd = -1;  // the log file, unbuffered: the log matters most right before a crash
  std::uintmax_t maxBytes = kDefaultLogFileBytes;
  bool echo = true;
  std::vector<LogCapture*> captures;
};

Sinks& State() {
  static Sinks sinks;
  return sinks;
}

}  // namespace

void Log(std::string_view line) {
  Sinks& s = State();
  if (s.echo) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.fd >= 0) {
    // Line and newline are joined so that they go out in one write and the size given to the
    // rotation counts both.
    std::string text(line);
    text += '\n';
    std::string error;
    // The descriptor may change here. A negative one is stored too, so later lines skip the file
    // and the message appears once.
    s.fd = files::RotateIfFull(s.fd, s.path, text.size(), s.maxBytes, error);
    if (s.fd < 0) {
      std::fprintf(stderr, "cannot go on with the debug log file %s (%s); logging to standard error only\n",
                   s.path.string().c_str(), error.c_str());
    } else {
      files::WriteAll(s.fd, text.data(), text.size());
    }
  }
  for (LogCapture* c : s.captures) c->lines_.emplace_back(line);
}

bool SetLogFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  Sinks& s = State();
  // The old file is closed first; if the new one cannot be opened, logging does not go back to it.
  if (s.fd >= 0) ::close(s.fd);
  s.path = file;
  s.maxBytes = maxBytes;
  std::string error;
  if (file.has_parent_path()) files::CreatePrivateFolders(file.parent_path(), error);  // the open reports it
  s.fd = files::OpenPrivateAppend(file, error);
  if (s.fd < 0) {
    std::fprintf(stderr, "cannot open the debug log file %s (%s); logging to standard error only\n",
                 file.string().c_str(), error.c_str());
    return false;
  }
  return true;
}

void SetEchoToStderr(bool on) { State().echo = on; }
bool EchoesToStderr() { return State().echo; }

// State holds a bare pointer, which the destructor must take out before the object goes.
LogCapture::LogCapture() { State().captures.push_back(this); }

LogCapture::~LogCapture() {
  auto& c = State().captures;
  // Removal is by address, so captures may end in any order.
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

bool LogCapture::Contains(std::string_view line) const {
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

bool LogCapture::ContainsFragment(std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

}  // namespace sl::debug
