/*
 * Runs two loopback HTTP servers for tests: a forked nginx child and a thread answering from a
 * poll loop. Both take a port the kernel picked, which BoundPort reads back. WebServer writes a
 * configuration into its temp folder, executes nginx on it and probes the port until a connection
 * succeeds; the child's pid is the state Start and Stop share. In FaultServer the thread alone
 * handles the sockets once it runs, and the other threads reach it through atomics.
 */
#include "support/web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace sl::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Address and port go in network byte order. Port 0 asks the kernel for a free one at bind.
sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// A refused connection on loopback fails at once, so this suits a short polling loop.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in a = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A file that cannot be opened gives an empty string, so error messages can be built even when no
// log was written.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// The port is bound without listening and released before returning, so connecting to it is
// refused until someone takes it.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in a = Loopback(0);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    throw std::runtime_error("cannot bind a port on 127.0.0.1");
  }
  const int port = BoundPort(fd);
  close(fd);
  return port;
}

bool WebServer::Installed() { return access(kNginx, X_OK) == 0; }

std::string WebServer::Start(const std::filesystem::path& root) {
  Stop();
  port_ = ClosedPort();
  const std::string d = dir_.Path().string();
  const std::string conf = d + "/nginx.conf";
  {
    std::ofstream out(conf);
    // Staying in the foreground makes pid_ the server itself, which Stop can then signal and reap.
    out << "daemon off;\n"
        << "master_process off;\n"  // one process: no user switch, nothing left behind
        << "pid " << d << "/nginx.pid;\n"
        << "error_log " << d << "/error.log;\n"
        << "events { worker_connections 64; }\n"
        << "http {\n"
        << "  access_log " << d << "/access.log;\n"
        << "  client_body_temp_path " << d << "/body;\n"
        << "  proxy_temp_path " << d << "/proxy;\n"
        << "  fastcgi_temp_path " << d << "/fastcgi;\n"
        << "  uwsgi_temp_path " << d << "/uwsgi;\n"
        << "  scgi_temp_path " << d << "/scgi;\n"
        << "  default_type application/octet-stream;\n"
        << "  server {\n"
        << "    listen 127.0.0.1:" << port_ << ";\n"
        << "    root " << std::filesystem::absolute(root).string() << ";\n"
        << "  }\n"
        << "}\n";
  }
  // Everything the child needs is built before fork: only exec may follow it.
  std::vector<std::string> args = {kNginx, "-p", d + "/", "-c", conf, "-e", d + "/error.log"};
  // These pointers reach into the strings of args, which must stay unchanged until execv; the null
  // ends the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = d + "/output.txt";

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // What nginx prints before it opens its error log lands here and is quoted when it exits at
    // start.
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execv(kNginx, argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process. The parent
    // sees the 127 as an exit at start.
    _exit(127);
  }
  const auto deadline = Clock::now() + 20s;
  while (Clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped, so its pid must be forgotten before Stop could signal it.
      pid_ = -1;
      throw std::runtime_error("nginx exited at start: " + ReadFile(out) + ReadFile(dir_ / "error.log"));
    }
    if (Accepts(port_)) return "http://127.0.0.1:" + std::to_string(port_) + "/";
    std::this_thread::sleep_for(10ms);
  }
  // Stopping first leaves no child behind and lets the log be read after its last write.
  Stop();
  throw std::runtime_error("nginx did not accept connections: " + ReadFile(dir_ / "error.log"));
}

void WebServer::Stop() {
  // This guard matters: kill with -1 or 0 would signal whole groups of processes, not one child.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + 10s;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  pid_ = -1;
}

FaultServer::FaultServer(std::string reply, Then then) : reply_(std::move(reply)), then_(then) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  const sockaddr_in a = Loopback(0);
  // Listening starts before the constructor returns, so early clients wait in the backlog until
  // the thread accepts them.
  if (bind(listener_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0) {
    close(listener_);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = BoundPort(listener_);
  thread_ = std::thread([this] { Run(); });
}

FaultServer::~FaultServer() { Stop(); }

std::string FaultServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

// Run notices the flag within about one 10 ms poll and closes the sockets before the join returns.
// A second call finds nothing to join.
void FaultServer::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void FaultServer::Run() {
  struct Connection {
    int fd;
    std::string request;
    bool answered = false;
  };
  std::vector<Connection> connections;
  while (!stop_) {
    // Slot 0 is the listener and slot i is connections[i - 1]. A connection accepted below is
    // appended past these slots and first polled on the next pass.
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    for (const auto& c : connections) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 10) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd >= 0) connections.push_back({fd, {}});
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Connection& c = connections[i - 1];
      char buf[4096];
      const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n <= 0) {
        if (c.answered) ++closedByClient_;
        close(c.fd);
        // Only marked here: erasing inside the loop would shift the slots still to visit.
        c.fd = -1;
        continue;
      }
      // Bytes after the reply are read and dropped, so each connection gets one reply at most.
      if (c.answered) continue;
      c.request.append(buf, static_cast<size_t>(n));
      // Headers may arrive in pieces, so the blank line ending them is sought in all bytes so far.
      if (c.request.find("\r\n\r\n") == std::string::npos) continue;
      // MSG_NOSIGNAL turns a client that has gone into a failed send, not a SIGPIPE that ends the
      // test process.
      send(c.fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      c.answered = true;
      ++requests_;
      if (then_ == Then::kClose) {
        close(c.fd);
        c.fd = -1;
      }
    }
    std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
  }
  for (const auto& c : connections) close(c.fd);
  close(listener_);
}

}  // namespace sl::testing
