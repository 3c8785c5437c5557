#pragma once
// Web requests for the game's content updates: GETs that run on a worker thread and that the game
// polls once per frame, and a reachability check of the content server's host.
//
//   auto t = http.Get("https://content.example.org/3d/gameplay", {.maxBytes = 64 << 20});
//   ... each frame: if (t->IsDone()) { if (t->Failed()) log(t->Error()); else use(t->Body()); }
//
// Everything here may be called from the main thread only; the transfers' own state is safe to
// poll while the worker fills it. A transfer that nobody holds any more is cancelled.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace sl::net {

struct Limits {
  std::size_t maxBytes = 0;      ///< a body larger than this fails the transfer ("too large"); 0: no limit
  int connectTimeoutMs = 5000;   ///< connecting to the host
  int stallTimeoutMs = 10000;    ///< no byte received for this long fails the transfer
};

/// One GET. Progress and completion are read on the main thread while the worker runs it.
class Transfer {
 public:
  virtual ~Transfer() = default;
  virtual bool IsDone() const = 0;
  /// 0..1 of the announced length (0 while unknown); 1 once done.
  virtual float Progress() const = 0;
  /// Done and not a complete 2xx answer: a network error, an HTTP error status, a body cut short
  /// (shorter than announced), too large, or cancelled.
  virtual bool Failed() const = 0;
  /// Why it failed, for the debug log ("" when it did not).
  virtual std::string Error() const = 0;
  /// The HTTP status (0 before an answer or without one).
  virtual int Status() const = 0;
  /// The whole body; valid once done and not failed.
  virtual const std::string& Body() const = 0;
};

class Http {
 public:
  virtual ~Http() = default;
  /// Starts a GET of an http or https address; anything else fails at once (a done, failed transfer).
  virtual std::shared_ptr<const Transfer> Get(std::string url, Limits limits = {}) = 0;
  /// Starts (or restarts) checking in the background whether the host of `url` answers within a
  /// short timeout, again every few seconds. An empty url stops the checks.
  virtual void WatchReachability(std::string url) = 0;
  /// The last check's answer: false until a check has succeeded, and with nothing watched.
  virtual bool Reachable() const = 0;
};

}  // namespace sl::net
