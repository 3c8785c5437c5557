// Web requests on libcurl against real servers on 127.0.0.1: nginx for files and missing ones, the
// tests' own fault server for what nginx will not do (cut bodies, stalls, errors on request), and
// the background reachability check.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/curl_http.h"
#include "support/temp_dir.h"
#include "support/web_server.h"

namespace sl::net {
namespace {

using testing::ClosedPort;
using testing::FaultServer;
using testing::TempDir;
using testing::WebServer;
using namespace std::chrono_literals;

// Waits are bounds on a hang, not expectations on speed.
constexpr auto kPatience = 30s;
// Set as the stall limit where a case must be ended by something else, so a passing result can't
// come from the timeout.
constexpr int kNoStall = 10 * 60 * 1000;  // ms: longer than any test may take

// Polls the condition before looking at the clock, so one that already holds returns true without
// sleeping. False means kPatience ran out with the condition still unmet. The condition runs once
// per round, about every 2 ms, so anything it does besides testing must bear repetition.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

bool WaitDone(const Transfer& t) {
  return WaitUntil([&] { return t.IsDone(); });
}

// The standard fixes the output of mt19937 for a given seed, so a failing run can be repeated with
// the same bytes. Each draw is cut down to its low byte. Zero bytes and line ends occur in the
// result, so compare it as a sized string and not as C text.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Binary mode keeps line ends as given. The stream is a temporary that closes at the end of the
// statement, so the whole file is on disk before a server is asked for it.
void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(CurlHttpNginx, GetsFilesWithTheirStatusAndProgressUpToOne) {
  if (!WebServer::Installed()) GTEST_SKIP() << WebServer::kMissing;
  TempDir root;
  const std::string big = RandomBytes(3 << 20, 1);
  const std::string small = "3\n";
  WriteFile(root / "3d" / "gameplay", big);
  WriteFile(root / "Version.txt", small);
  WebServer server;
  const std::string base = server.Start(root.Path());

  CurlHttp http;
  // A limit equal to the size lets the body through; both run at once.
  const auto t = http.Get(base + "3d/gameplay", {.maxBytes = big.size()});
  const auto v = http.Get(base + "Version.txt");
  float last = 0.0f;
  // The condition also checks each sample: progress may not fall and may not pass 1. It is read
  // before IsDone(), so the last sample can be below 1 even when the loop ends; the exact value is
  // checked further down, once the transfer is done.
  ASSERT_TRUE(WaitUntil([&] {
    const float p = t->Progress();
    EXPECT_GE(p, last);
    EXPECT_LE(p, 1.0f);
    last = p;
    return t->IsDone();
  }));
  ASSERT_TRUE(WaitDone(*v));
  ASSERT_FALSE(t->Failed()) << t->Error();
  EXPECT_EQ(t->Error(), "");
  EXPECT_EQ(t->Status(), 200);
  EXPECT_EQ(t->Progress(), 1.0f);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 3 MiB binary strings on a
  // mismatch.
  EXPECT_TRUE(t->Body() == big);
  ASSERT_FALSE(v->Failed()) << v->Error();
  EXPECT_EQ(v->Body(), small);
}

TEST(CurlHttpNginx, MissingAndOversizedFilesFail) {
  if (!WebServer::Installed()) GTEST_SKIP() << WebServer::kMissing;
  TempDir root;
  WriteFile(root / "big", RandomBytes(10000, 2));
  WebServer server;
  const std::string base = server.Start(root.Path());
  CurlHttp http;

  struct Case {
    const char* path;
    std::size_t maxBytes;
    int status;
    const char* error;
  };
  // The second file has 10000 bytes against a limit of 9999, one byte too many. Its status stays
  // 200, since the server did answer well; the failure shows in Failed() and Error().
  for (const Case& c : {Case{"missing", 0, 404, "HTTP status 404"}, Case{"big", 9999, 200, "too large"}}) {
    SCOPED_TRACE(c.path);
    const auto t = http.Get(base + c.path, {.maxBytes = c.maxBytes});
    ASSERT_TRUE(WaitDone(*t));
    EXPECT_TRUE(t->Failed());
    EXPECT_EQ(t->Status(), c.status);
    EXPECT_NE(t->Error().find(c.error), std::string::npos) << t->Error();
    // A failed transfer hands out no partial body, and its progress still ends at 1. Progress of 1
    // therefore means finished, not succeeded.
    EXPECT_EQ(t->Body(), "");
    EXPECT_EQ(t->Progress(), 1.0f);
  }
}

TEST(CurlHttp, FaultyAnswersFail) {
  // Chunk sizes are hexadecimal: 400 is 1024 bytes. No zero-size chunk follows in the replies
  // below, so a body built from this one is still incomplete when the server stops sending.
  const std::string kilobyteChunk = "400\r\n" + std::string(1024, 'x') + "\r\n";
  struct Case {
    const char* name;
    std::string reply;
    FaultServer::Then then;
    Limits limits;
    int status;
    const char* error;
  };
  // The 40 of 100 announced bytes and the unfinished chunked body check that a closed connection
  // is not taken for the end of a good body. In the last case the first chunk of 1024 bytes fits
  // under 1500 and the second brings the total to 2048, so the limit has to be applied while data
  // arrives, with no Content-Length to judge by.
  const Case cases[] = {
      {"server error",
       "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\noops!",
       FaultServer::Then::kClose,
       {},
       500,
       "HTTP status 500"},
      {"body shorter than announced",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'b'),
       FaultServer::Then::kClose,
       {},
       200,
       "network error"},
      {"closed mid-body",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + kilobyteChunk,
       FaultServer::Then::kClose,
       {},
       200,
       "network error"},
      // libcurl alone would follow this one.
      {"redirect to another scheme",
       "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/file\r\nContent-Length: 0\r\n\r\n",
       FaultServer::Then::kClose,
       {},
       302,
       "not supported"},
      {"stall after the headers",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc",
       FaultServer::Then::kHold,
       {.stallTimeoutMs = 300},
       200,
       "stalled"},
      {"silence after connecting",
       "",
       FaultServer::Then::kHold,
       {.connectTimeoutMs = 200, .stallTimeoutMs = 200},
       0,
       "stalled"},
      // The connection stays open: only the limit can end these before the test's patience does.
      {"announced length too large",
       "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nabc",
       FaultServer::Then::kHold,
       {.maxBytes = 1000, .stallTimeoutMs = kNoStall},
       200,
       "too large"},
      {"unannounced body too large",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + kilobyteChunk + kilobyteChunk,
       FaultServer::Then::kHold,
       {.maxBytes = 1500, .stallTimeoutMs = kNoStall},
       200,
       "too large"},
  };
  CurlHttp http;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own server. The transfer is declared after it and so is released first,
    // before the server goes away.
    FaultServer server(c.reply, c.then);
    const auto t = http.Get(server.Url(), c.limits);
    ASSERT_TRUE(WaitDone(*t));
    EXPECT_TRUE(t->Failed());
    EXPECT_EQ(t->Status(), c.status);
    EXPECT_NE(t->Error().find(c.error), std::string::npos) << t->Error();
    EXPECT_EQ(t->Body(), "");
  }
}

TEST(CurlHttp, AddressesOtherThanHttpFailAtOnce) {
  CurlHttp http;
  for (const char* url : {"ftp://127.0.0.1/file", "file:///etc/passwd", "gopher://127.0.0.1/", "127.0.0.1/file", ""}) {
    SCOPED_TRACE(url);
    // No waiting here: the refusal must already be visible when Get() returns, and it comes as a
    // failed transfer, not as a null pointer. An address without a scheme is refused too, though
    // libcurl by itself would guess one.
    const auto t = http.Get(url);
    EXPECT_TRUE(t->IsDone());
    EXPECT_TRUE(t->Failed());
    EXPECT_NE(t->Error(), "");
    EXPECT_EQ(t->Body(), "");
  }
}

TEST(CurlHttp, DroppingTheLastHolderClosesTheConnection) {
  FaultServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", FaultServer::Then::kHold);
  CurlHttp http;
  auto t = http.Get(server.Url(), {.stallTimeoutMs = kNoStall});
  // The request must have reached the server before the handle is dropped, or there might be no
  // connection whose closing could be seen.
  ASSERT_TRUE(WaitUntil([&] { return server.Requests() == 1; }));
  EXPECT_FALSE(t->IsDone());
  // The client object stays alive here, so the close seen by the server comes from releasing the
  // handle and not from destroying CurlHttp.
  t.reset();
  EXPECT_TRUE(WaitUntil([&] { return server.ClosedByClient() == 1; }));
}

TEST(CurlHttp, DestroyingItEndsAStalledTransferWithoutWaitingForTheServer) {
  FaultServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", FaultServer::Then::kHold);
  auto http = std::make_unique<CurlHttp>();
  // Both timeouts are out of reach, which leaves the destructor as the one thing that can end this
  // transfer. The handle outlives the client, and its result must stay readable afterwards.
  const auto t = http->Get(server.Url(), {.connectTimeoutMs = kNoStall, .stallTimeoutMs = kNoStall});
  ASSERT_TRUE(WaitUntil([&] { return server.Requests() == 1; }));
  http.reset();  // a hang here is the fault: the server never sends the rest
  // Read without waiting: the destructor has to finish open transfers before it returns.
  ASSERT_TRUE(t->IsDone());
  EXPECT_TRUE(t->Failed());
  EXPECT_EQ(t->Error(), "cancelled");
  EXPECT_TRUE(WaitUntil([&] { return server.ClosedByClient() == 1; }));
}

TEST(CurlHttp, ReachabilityFollowsTheWatchedHost) {
  FaultServer server("", FaultServer::Then::kHold);
  CurlHttp http({.reachabilityIntervalMs = 20, .reachabilityTimeoutMs = 2000});
  EXPECT_FALSE(http.Reachable());  // nothing watched
  http.WatchReachability(server.Url("gameplay"));
  EXPECT_TRUE(WaitUntil([&] { return http.Reachable(); }));

  // A true answer must not stick: repeated checks have to notice that the host went away.
  server.Stop();
  EXPECT_TRUE(WaitUntil([&] { return !http.Reachable(); }));

  // Another host starts from false even while the last answer was true.
  FaultServer other("", FaultServer::Then::kHold);
  http.WatchReachability(other.Url());
  EXPECT_TRUE(WaitUntil([&] { return http.Reachable(); }));
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  http.WatchReachability(closed);
  EXPECT_FALSE(http.Reachable());
  // The false just read may be no more than the starting value. The second reading comes after the
  // check count has reached 2, so it rests on finished checks.
  ASSERT_TRUE(WaitUntil([&] { return http.ReachabilityChecks() >= 2; }));
  EXPECT_FALSE(http.Reachable());

  http.WatchReachability(other.Url());
  // Brings the answer back to true first, so that the false after the next call is a change and
  // not a leftover.
  EXPECT_TRUE(WaitUntil([&] { return http.Reachable(); }));
  http.WatchReachability("");
  EXPECT_FALSE(http.Reachable());
}

}  // namespace
}  // namespace sl::net
