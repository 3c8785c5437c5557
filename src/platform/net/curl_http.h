#pragma once
// The desktop's web requests: Http on libcurl, with one worker thread that runs every transfer and
// the reachability checks through one multi handle.
//
// The main thread only queues work and reads atomics and mutex-guarded state; the worker never
// calls into game code and never logs (the debug log is the main thread's). HTTPS checks the peer
// against the system's CA bundle. Redirects are followed (at most 5), to http and https only.
//
// Limits are enforced on the worker: a body past `maxBytes` is aborted as soon as the bytes arrive
// (or at once when the announced length is already too large), a connection that does not open
// within `connectTimeoutMs` fails, and so does one where no byte arrives for `stallTimeoutMs`
// (before the first byte the connect timeout is added to it). A transfer whose last holder lets go
// is cancelled on the worker's next turn, and its connection closed.
//
// Destruction stops the worker and joins it without waiting for any server: transfers still
// running end failed ("cancelled"); their Transfer objects stay valid for whoever holds them.
//
// A `stallTimeoutMs` of 0 or less sets no stall limit; a `connectTimeoutMs` of 0 or less leaves
// libcurl's own (300 s).

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/net/http.h"

namespace sl::net {

class CurlHttp final : public Http {
 public:
  struct Options {
    int reachabilityIntervalMs = 3000;  ///< pause between the end of one check and the next
    int reachabilityTimeoutMs = 2000;   ///< a check whose connection is not up by then answers false
  };

  CurlHttp();
  explicit CurlHttp(Options options);
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  std::shared_ptr<const Transfer> Get(std::string url, Limits limits = {}) override;
  /// Checks connect to the url's host and port (through TLS for https) without sending a request.
  /// Watching the url already watched checks again at once and keeps the last answer; another url
  /// starts from false.
  void WatchReachability(std::string url) override;
  bool Reachable() const override;

  /// How many reachability checks have finished since the url last changed (for tests, which
  /// wait for an answer before reading it).
  int ReachabilityChecks() const;

  struct Worker;  // the worker thread's side, defined in curl_http.cpp

 private:
  Options options_;
  std::unique_ptr<Worker> worker_;
  std::thread thread_;
};

}  // namespace sl::net
