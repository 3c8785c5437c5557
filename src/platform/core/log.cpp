#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace sl::debug {
namespace {

struct Sinks {
  std::ofstream file;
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
  if (s.file.is_open()) {
    s.file << line << '\n';
    s.file.flush();  // the log matters most right before a crash
  }
  for (LogCapture* c : s.captures) c->lines_.emplace_back(line);
}

bool SetLogFile(const std::filesystem::path& file) {
  Sinks& s = State();
  if (s.file.is_open()) s.file.close();
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  s.file.open(file, std::ios::app);
  if (!s.file.is_open()) {
    std::fprintf(stderr, "cannot open the debug log file %s; logging to standard error only\n",
                 file.string().c_str());
    return false;
  }
  return true;
}

void SetEchoToStderr(bool on) { State().echo = on; }
bool EchoesToStderr() { return State().echo; }

LogCapture::LogCapture() { State().captures.push_back(this); }

LogCapture::~LogCapture() {
  auto& c = State().captures;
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
