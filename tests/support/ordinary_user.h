#pragma once
// File permissions deny root nothing, and the tests may run as root. AsOrdinaryUser runs a piece of
// a test where they do: in a child process switched to the user "nobody" when this process is
// root, in this process otherwise.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace sl::testing {

constexpr uid_t kNobody = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

/// Lets the ordinary user into `folder` (a test's own temp folder) when the body will run as one.
inline void OpenForOrdinaryUser(const std::filesystem::path& folder) {
  if (RunningAsRoot()) ::chmod(folder.c_str(), 0777);
}

/// Whether the ordinary user can reach (read and search) `path`: false when the tests run as root
/// from a place only root may enter (a private home, a private TMPDIR). Callers skip then.
inline bool OrdinaryUserCanReach(const std::filesystem::path& path) {
  if (!RunningAsRoot()) return true;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && ::access(path.c_str(), R_OK) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// Runs `body`; its gtest failures fail the calling test either way (the child reports them on
/// its output and through its exit status).
inline ::testing::AssertionResult AsOrdinaryUser(const std::function<void()>& body) {
  if (!RunningAsRoot()) {
    body();
    return ::testing::AssertionSuccess();
  }
  const pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    body();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the part run as user nobody failed (status " << status << ")";
}

}  // namespace sl::testing
