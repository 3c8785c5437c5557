/*
 * Downloads over HTTP and probes whether a host can be reached, all on one worker thread that
 * drives a libcurl multi handle. Get builds a job, queues it under the mutex and wakes the worker,
 * which moves it to its own active list; the callbacks gather the body there, and the outcome is
 * published through an atomic flag in the transfer. Jobs hold that transfer weakly, so dropping
 * the returned pointer cancels the download. The destructor joins the thread before the worker
 * state is destroyed, which lets that cleanup run without locking.
 */
#include "platform/net/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/web_address.h"

namespace sl::net {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Upper bound on one wait of the worker while transfers run: cancellations and stalls are noticed
// within it.
constexpr milliseconds kMaxWait{50};
constexpr milliseconds kIdleWait{1000};
// A long because curl_easy_setopt is variadic and reads this option as a long.
constexpr long kMaxRedirects = 5;

class CurlTransfer final : public Transfer {
 public:
  // The acquire load pairs with the release store in Finish: a caller that sees true also sees the
  // finished body and error.
  bool IsDone() const override { return done_.load(std::memory_order_acquire); }
  float Progress() const override { return IsDone() ? 1.0f : progress_.load(std::memory_order_relaxed); }
  bool Failed() const override { return IsDone() && !error_.empty(); }
  std::string Error() const override { return IsDone() ? error_ : std::string(); }
  // Can be nonzero before the transfer is done, since it is updated as headers arrive.
  int Status() const override { return status_.load(std::memory_order_relaxed); }
  // Returns a reference, so the unfinished and failed cases need a static empty string to refer
  // to.
  const std::string& Body() const override {
    static const std::string kNone;
    return IsDone() && error_.empty() ? body_ : kNone;
  }

  // The worker's side. The body and the error are written once, before `done_` is published, and
  // read only after it.
  void SetProgress(float p) { progress_.store(p, std::memory_order_relaxed); }
  void SetStatus(int status) { status_.store(status, std::memory_order_relaxed); }
  // An empty error means success.
  void Finish(std::string body, std::string error) {
    body_ = std::move(body);
    error_ = std::move(error);
    // A failed transfer keeps no partial data; the page sent with a 404, for example, is dropped
    // here.
    if (!error_.empty()) body_.clear();
    done_.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> done_{false};
  std::atomic<float> progress_{0.0f};
  std::atomic<int> status_{0};
  std::string body_;
  std::string error_;
};

std::shared_ptr<CurlTransfer> FailedTransfer(std::string error) {
  auto t = std::make_shared<CurlTransfer>();
  t->Finish({}, std::move(error));
  return t;
}

// One download as the worker sees it. It must stay at a fixed heap address, because libcurl holds
// pointers to it and to errorText; moving the unique_ptr between lists keeps that true.
struct Job {
  std::string url;
  Limits limits;
  std::weak_ptr<CurlTransfer> transfer;  // expired: nobody wants the answer any more
  CURL* easy = nullptr;
  std::string body;
  // Records why OnBody aborted, since libcurl itself reports only a write error.
  bool tooLarge = false;
  bool gotByte = false;
  Clock::time_point started;
  Clock::time_point lastByte;
  char errorText[CURL_ERROR_SIZE] = {};

  // Before the first byte the connect timeout is added to the allowance. With a stall limit of
  // 5000 ms and a connect limit of 3000 ms, the first byte may take 8000 ms and later gaps 5000
  // ms. A stall limit of 0 or less turns the test off.
  bool Stalled(Clock::time_point now) const {
    if (limits.stallTimeoutMs <= 0) return false;
    const auto stall = milliseconds(limits.stallTimeoutMs);
    if (gotByte) return now - lastByte > stall;
    return now - started > stall + milliseconds(std::max(limits.connectTimeoutMs, 0));
  }
};

void UpdateStatus(Job& job) {
  long code = 0;
  curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &code);
  if (auto t = job.transfer.lock()) t->SetStatus(static_cast<int>(code));
}

// Header lines count as received data for the stall test. Returning 0 aborts the transfer once its
// last holder is gone.
size_t OnHeader(char* /*data*/, size_t size, size_t count, void* user) {
  auto& job = *static_cast<Job*>(user);
  job.gotByte = true;
  job.lastByte = Clock::now();
  if (job.transfer.expired()) return 0;
  UpdateStatus(job);
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& job = *static_cast<Job*>(user);
  const size_t n = size * count;
  job.gotByte = true;
  job.lastByte = Clock::now();
  auto transfer = job.transfer.lock();
  if (!transfer) return 0;  // returning less than given aborts the transfer
  // Tested before appending, so the body never exceeds the limit: with a limit of 1000 and 900
  // bytes held, 100 more are accepted and 200 more abort. A limit of 0 means none.
  if (job.limits.maxBytes > 0 && job.body.size() + n > job.limits.maxBytes) {
    job.tooLarge = true;
    return 0;
  }
  job.body.append(data, n);
  curl_off_t announced = -1;
  curl_easy_getinfo(job.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  // Without an announced length the value is -1 and progress stays at 0 until the end. With one,
  // 50 of 200 bytes gives 0.25.
  if (announced > 0) {
    transfer->SetProgress(
        std::min(1.0f, static_cast<float>(static_cast<double>(job.body.size()) / static_cast<double>(announced))));
  }
  return n;
}

void SetCommonOptions(CURL* easy, const std::string& url) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // the worker must not meet SIGALRM or SIGPIPE
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

// The size test comes first, otherwise an abort by OnBody would read as a network error. A
// completed exchange still fails unless its final status is 200 to 299.
std::string ResultError(const Job& job, CURLcode result) {
  if (job.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    return "too large (more than " + std::to_string(job.limits.maxBytes) + " bytes)";
  }
  if (result != CURLE_OK) {
    return std::string("network error: ") + (job.errorText[0] != '\0' ? job.errorText : curl_easy_strerror(result));
  }
  long code = 0;
  curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &code);
  if (code < 200 || code > 299) return "HTTP status " + std::to_string(code);
  return {};
}

}  // namespace

struct CurlHttp::Worker {
  explicit Worker(Options o) : options(o), multi(curl_multi_init()) {}
  // Unfinished transfers are finished as cancelled so that their holders stop waiting. Queued jobs
  // were never added to the multi handle and need no removal; it is cleaned up last, after its
  // easy handles.
  ~Worker() {
    for (auto& job : active) {
      if (auto t = job->transfer.lock()) t->Finish({}, "cancelled");
      curl_multi_remove_handle(multi, job->easy);
      curl_easy_cleanup(job->easy);
    }
    for (auto& job : queued) {
      if (auto t = job->transfer.lock()) t->Finish({}, "cancelled");
      curl_easy_cleanup(job->easy);
    }
    StopCheck();
    curl_multi_cleanup(multi);
  }

  void Run();
  void Add(std::unique_ptr<Job> job);
  void Complete(CURL* easy, CURLcode result);
  void Sweep(Clock::time_point now);
  void ScheduleCheck(Clock::time_point now, const std::string& url, bool recheck);
  void StartCheck();
  void StopCheck();

  const Options options;
  CURLM* const multi;

  // Shared with the main thread.
  std::mutex mutex;
  bool stop = false;
  std::vector<std::unique_ptr<Job>> queued;
  std::string watchUrl;
  bool recheck = false;
  // Atomic so that the getters need no lock, yet written under the mutex to keep a late result
  // from overwriting the reset for a new url.
  std::atomic<bool> reachable{false};
  std::atomic<int> checks{0};

  // The worker's own.
  std::vector<std::unique_ptr<Job>> active;
  std::string checkUrl;
  // Non-null exactly while a check is in progress.
  CURL* check = nullptr;
  Clock::time_point nextCheck;
};

void CurlHttp::Worker::Run() {
  for (;;) {
    std::vector<std::unique_ptr<Job>> fresh;
    std::string url;
    bool again = false;
    {
      std::lock_guard lock(mutex);
      // Jobs left in either list are finished by the destructor.
      if (stop) return;
      // Swapping keeps the lock short; no libcurl call is made while holding it.
      fresh.swap(queued);
      url = watchUrl;
      again = std::exchange(recheck, false);
    }
    const auto now = Clock::now();
    for (auto& job : fresh) Add(std::move(job));
    ScheduleCheck(now, url, again);
    Sweep(now);

    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      // Complete removes the handle, which invalidates msg, so both values are passed as copies.
      if (msg->msg == CURLMSG_DONE) Complete(msg->easy_handle, msg->data.result);
    }

    // Idle, only the next check and new work (which wakes the poll) matter.
    auto wait = active.empty() ? kIdleWait : kMaxWait;
    if (!check && !checkUrl.empty()) {
      // Shortens the sleep to meet the next check: due in 300 ms, an idle worker waits 300 ms
      // instead of 1000.
      wait = std::clamp(std::chrono::duration_cast<milliseconds>(nextCheck - Clock::now()), milliseconds(0), wait);
    }
    // A wakeup sent before this call is remembered and ends it at once, so a job queued since the
    // swap is not left waiting.
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
}

void CurlHttp::Worker::Add(std::unique_ptr<Job> job) {
  job->started = Clock::now();
  curl_multi_add_handle(multi, job->easy);
  active.push_back(std::move(job));
}

// Drops jobs that nobody holds any more or that have stalled. A job added in this pass started
// after `now`, which gives a negative age and counts as not stalled.
void CurlHttp::Worker::Sweep(Clock::time_point now) {
  for (auto it = active.begin(); it != active.end();) {
    Job& job = **it;
    auto transfer = job.transfer.lock();
    if (transfer && !job.Stalled(now)) {
      ++it;
      continue;
    }
    if (transfer) {
      transfer->Finish({}, "stalled (no data for " + std::to_string(job.limits.stallTimeoutMs) + " ms)");
    }
    curl_multi_remove_handle(multi, job.easy);  // closes the connection of a transfer cut off midway
    curl_easy_cleanup(job.easy);
    it = active.erase(it);
  }
}

void CurlHttp::Worker::Complete(CURL* easy, CURLcode result) {
  if (easy == check) {
    {
      std::lock_guard lock(mutex);
      // The main thread may have moved on to another url while this check ran.
      if (checkUrl == watchUrl) {
        // Stored before the count, so a caller who sees the count rise does not read the answer
        // from before this check.
        reachable.store(result == CURLE_OK);
        checks.fetch_add(1);
      }
    }
    StopCheck();
    // Counted from the end of the check: one that takes 2 s with a 10 s interval repeats every 12
    // s.
    nextCheck = Clock::now() + milliseconds(options.reachabilityIntervalMs);
    return;
  }
  const auto it = std::find_if(active.begin(), active.end(), [easy](const auto& j) { return j->easy == easy; });
  if (it == active.end()) return;
  Job& job = **it;
  if (auto transfer = job.transfer.lock()) {
    UpdateStatus(job);
    // Must precede the cleanup below, because the status is read from the easy handle.
    std::string error = ResultError(job, result);
    transfer->Finish(std::move(job.body), std::move(error));
  }
  curl_multi_remove_handle(multi, easy);
  // Before the erase, since the handle still points into the job.
  curl_easy_cleanup(easy);
  active.erase(it);
}

// A new url abandons the running check and is tried in this same pass; an empty one ends checking.
// A repeat request during a check is dropped, as that check will answer it.
void CurlHttp::Worker::ScheduleCheck(Clock::time_point now, const std::string& url, bool again) {
  if (url != checkUrl) {
    StopCheck();
    checkUrl = url;
    nextCheck = now;
  } else if (again && !check) {
    nextCheck = now;
  }
  if (!check && !checkUrl.empty() && now >= nextCheck) StartCheck();
}

void CurlHttp::Worker::StartCheck() {
  check = curl_easy_init();
  if (!check) return;
  SetCommonOptions(check, checkUrl);
  curl_easy_setopt(check, CURLOPT_CONNECT_ONLY, 1L);   // the host answering is enough; no request
  curl_easy_setopt(check, CURLOPT_FRESH_CONNECT, 1L);  // a pooled connection proves nothing now
  curl_easy_setopt(check, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(check, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.reachabilityTimeoutMs));
  curl_easy_setopt(check, CURLOPT_TIMEOUT_MS, static_cast<long>(options.reachabilityTimeoutMs));
  curl_multi_add_handle(multi, check);
}

// Does nothing when no check runs, and records no result.
void CurlHttp::Worker::StopCheck() {
  if (!check) return;
  curl_multi_remove_handle(multi, check);
  curl_easy_cleanup(check);
  check = nullptr;
}

CurlHttp::CurlHttp() : CurlHttp(Options{}) {}

CurlHttp::CurlHttp(Options options) : options_(options) {
  static std::once_flag once;
  // Once per process, and before the Worker constructor creates its multi handle.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  worker_ = std::make_unique<Worker>(options_);
  // Started last, when the worker is fully built.
  thread_ = std::thread([w = worker_.get()] { w->Run(); });
}

// The wakeup cuts the poll short, so the join waits for little more than the current pass.
CurlHttp::~CurlHttp() {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stop = true;
  }
  curl_multi_wakeup(worker_->multi);
  thread_.join();
}

// Problems found here come back as an already failed transfer, not as null.
std::shared_ptr<const Transfer> CurlHttp::Get(std::string url, Limits limits) {
  if (const std::string problem = WebAddressProblem(url); !problem.empty()) {
    return FailedTransfer("not an http or https address: " + problem);
  }
  auto job = std::make_unique<Job>();
  job->easy = curl_easy_init();
  if (!job->easy) return FailedTransfer("could not start a transfer");
  job->url = std::move(url);
  job->limits = limits;
  auto transfer = std::make_shared<CurlTransfer>();
  job->transfer = transfer;

  CURL* easy = job->easy;
  SetCommonOptions(easy, job->url);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorText);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, job.get());
  if (limits.connectTimeoutMs > 0) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
  }
  if (limits.maxBytes > 0) {
    // Refuses an announced length past the limit before any of the body arrives.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  }
  {
    // From here the job belongs to the worker, and this thread must not touch it or its easy
    // handle.
    std::lock_guard lock(worker_->mutex);
    worker_->queued.push_back(std::move(job));
  }
  curl_multi_wakeup(worker_->multi);
  return transfer;
}

// The same url asks for an early check and keeps the last answer; a different one resets answer
// and count, so that a count of 0 means not yet known.
void CurlHttp::WatchReachability(std::string url) {
  {
    std::lock_guard lock(worker_->mutex);
    if (url == worker_->watchUrl) {
      worker_->recheck = true;
    } else {
      worker_->watchUrl = std::move(url);
      worker_->reachable.store(false);
      worker_->checks.store(0);
    }
  }
  curl_multi_wakeup(worker_->multi);
}

bool CurlHttp::Reachable() const { return worker_->reachable.load(); }

int CurlHttp::ReachabilityChecks() const { return worker_->checks.load(); }

}  // namespace sl::net
