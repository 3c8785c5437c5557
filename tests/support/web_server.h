#pragma once
// Web servers for tests on 127.0.0.1, on a free port each.
//
// WebServer runs the system's nginx (/usr/sbin/nginx, Debian's nginx-light) over a folder of files
// the test wrote, with a configuration, pid file, logs and temp folders of its own in a temp
// folder: no root and nothing of the system's configuration. Tests skip when it is not installed:
//
//   if (!WebServer::Installed()) GTEST_SKIP() << WebServer::kMissing;
//   WebServer server;
//   const std::string base = server.Start(dir.Path());  // "http://127.0.0.1:PORT/"
//
// FaultServer is the tests' own: a thread that answers every request with one scripted reply and
// then either closes the connection or holds it open in silence, for the faults a real server does
// not make on request (a body cut short, a stall, a connection dropped midway).

#include <sys/types.h>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace sl::testing {

class WebServer {
 public:
  static constexpr const char* kNginx = "/usr/sbin/nginx";
  static constexpr const char* kMissing = "nginx is not installed at /usr/sbin/nginx (./dev install adds nginx-light)";
  static bool Installed();

  WebServer() = default;
  ~WebServer() { Stop(); }
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  /// Serves the files under `root` and returns the base address, ending in "/", once the server
  /// accepts connections. Throws std::runtime_error when nginx does not come up (its error log is
  /// in the message).
  std::string Start(const std::filesystem::path& root);
  /// Stops the server and waits for it to exit; nothing when not running.
  void Stop();
  int Port() const { return port_; }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

class FaultServer {
 public:
  enum class Then { kClose, kHold };

  /// Starts listening; every request on any connection gets `reply` (raw bytes: status line,
  /// headers and as much body as wanted), then the connection is closed or held open.
  FaultServer(std::string reply, Then then);
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  /// "http://127.0.0.1:PORT/" + path.
  std::string Url(const std::string& path = "file") const;
  int Port() const { return port_; }
  /// Requests answered so far.
  int Requests() const { return requests_.load(); }
  /// Connections the client closed after its request was answered and the connection held.
  int ClosedByClient() const { return closedByClient_.load(); }
  /// Closes the listening socket and every connection; the port is then closed.
  void Stop();

 private:
  void Run();

  std::string reply_;
  Then then_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> closedByClient_{0};
  std::thread thread_;
};

/// A port on 127.0.0.1 that nothing listens on at the moment of the call.
int ClosedPort();

}  // namespace sl::testing
