#include "platform/desktop/desktop_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/core/log.h"

namespace sl {

namespace {

// Reaps one child when it ends. A thread blocked in waitpid costs nothing while the program runs
// and needs no signal handling that could disturb the rest of the process.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

DesktopOpener::DesktopOpener(std::string program) : program_(std::move(program)) {}

void DesktopOpener::Open(const std::string& address) { Start(address); }

pid_t DesktopOpener::Start(const std::string& address) {
  if (const std::string problem = WebAddressProblem(address); !problem.empty()) {
    debug::Log("OpenAddress: refused \"" + LoggableAddress(address) + "\" (" + problem + ")");
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::string program = program_;
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    debug::Log("OpenAddress: cannot start " + program_ + " (" + std::strerror(rc) + "); " + address + " not opened");
    return -1;
  }
  ReapLater(pid);
  return pid;
}

}  // namespace sl
