// Opening addresses: which addresses reach the opener, what a refusal logs, percent-encoding,
// and the sleep-timeout request the window reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/web_address.h"

namespace sl {
namespace {

// Sends addresses through the engine to an opener that only records them, and reads the log to see
// what was said about each. The engine checks an address first: an accepted one goes to the opener
// it holds, a refused one becomes a single log line. With no opener set, a default one logs the
// address and opens nothing. The encoding tests call their function directly, and the last test
// follows an engine setting across scene loads.
class RecordingOpener : public AddressOpener {
 public:
  explicit RecordingOpener(std::vector<std::string>& opened) : opened_(opened) {}
  void Open(const std::string& address) override { opened_.push_back(address); }

 private:
  // The engine takes over the opener itself, so the record lives in the test's own vector, where
  // it can still be read.
  std::vector<std::string>& opened_;
};

TEST(OpenAddress, OnlyHttpAndHttpsAddressesWithAHostReachTheOpener) {
  struct Case {
    // A std::string can hold a zero byte; a plain character pointer would end there.
    std::string address;
    bool opened;
  };
  const std::vector<Case> cases = {
      {"https://shiftlight.example/privacy", true},
      {"http://shiftlight.example", true},
      {"HTTPS://Shiftlight.Example/A?b=c#d", true},
      {"hTtP://user@host.example:8080/x", true},
      {"https://[::1]:8443/", true},
      {"https://play.example/store/apps/details?id=com.a%20b", true},
      {"https://a.example/$(touch;x)&'\"", true},  // no shell ever reads it: plain characters
      {"", false},
      {"ftp://files.example/x", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"market://details?id=com.a", false},
      {"-https://a.example", false},
      {"--help", false},
      {"https:/a.example", false},
      {"https://", false},
      {"https:///path", false},
      {"https://:443/", false},
      {"https://user@/x", false},
      {"https://?q=1", false},
      {"shiftlight.example/privacy", false},
      {" https://a.example", false},
      {"https://a.example/x y", false},
      {"https://a.example/\tx", false},
      {"https://a.example/\nforged line", false},
      {std::string("https://a.example/\0x", 19), false},
      {"https://a.example/\x7f", false},
      {"https://b\xc3\xa4r.example/", false},
  };
  for (const Case& c : cases) {
    // Some cases hold control characters, so the trace shows the escaped form.
    SCOPED_TRACE(LoggableAddress(c.address));
    Engine engine;
    std::vector<std::string> opened;
    engine.SetAddressOpener(std::make_unique<RecordingOpener>(opened));
    debug::LogCapture log;
    EXPECT_EQ(engine.OpenAddress(c.address), c.opened);
    if (c.opened) {
      // The address arrives exactly as given, with capitals and user part unchanged.
      EXPECT_EQ(opened, std::vector<std::string>{c.address});
      EXPECT_TRUE(log.Lines().empty());
    } else {
      EXPECT_TRUE(opened.empty());
      // One line even for the address with a newline in it.
      ASSERT_EQ(log.Lines().size(), 1u);
      // Searching backwards from position 0 can match only at the start, so this tests the prefix.
      EXPECT_EQ(log.Lines()[0].rfind("OpenAddress: refused \"", 0), 0u) << log.Lines()[0];
    }
  }
}

TEST(OpenAddress, ARefusalNamesTheAddressWithoutBreakingTheLogLine) {
  Engine engine;
  debug::LogCapture log;
  engine.OpenAddress("ftp://x.example/\nOpenAddress: forged");
  engine.OpenAddress("https://a.example/" + std::string(300, 'z'));  // accepted: goes to the default opener
  ASSERT_EQ(log.Lines().size(), 2u);
  // The newline appears as the four characters \x0A, so the text after it cannot pass for a log
  // entry of its own.
  EXPECT_EQ(log.Lines()[0],
            "OpenAddress: refused \"ftp://x.example/\\x0AOpenAddress: forged\" (a space, control character or "
            "non-ASCII byte)");
  // An accepted address is logged whole, all 318 characters, so that it can be copied from the
  // log.
  EXPECT_EQ(log.Lines()[1], "OpenAddress: https://a.example/" + std::string(300, 'z') + " (headless run: not opened)");
  // LoggableAddress cuts after 200 characters and adds three dots.
  EXPECT_EQ(LoggableAddress(std::string(250, 'a')), std::string(200, 'a') + "...");
}

TEST(OpenAddress, ClearingTheOpenerPutsTheLoggingOneBack) {
  Engine engine;
  std::vector<std::string> opened;
  engine.SetAddressOpener(std::make_unique<RecordingOpener>(opened));
  engine.SetAddressOpener(nullptr);
  debug::LogCapture log;
  // The logging opener still counts as accepting the address, so the caller sees true.
  EXPECT_TRUE(engine.OpenAddress("https://a.example"));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(log.Contains("OpenAddress: https://a.example (headless run: not opened)"));
}

TEST(UrlEncode, KeepsUnreservedCharactersAndEncodesEveryOtherByte) {
  // Encoding goes byte by byte: a two-byte UTF-8 letter gives two escapes, and a percent sign is
  // escaped itself, so encoding a text twice changes it again.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"com.shiftlight.game", "com.shiftlight.game"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a&id=b#c?d/e+f%", "a%26id%3Db%23c%3Fd%2Fe%2Bf%25"},
      {"\xc3\xa4\n", "%C3%A4%0A"},
      {std::string("\0", 1), "%00"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(UrlEncode(text), encoded) << LoggableAddress(text);
}

TEST(SleepTimeout, TheSystemSettingHoldsUntilTheGameAsksAndARequestOutlivesSceneLoads) {
  Engine engine;
  engine.RegisterScene("A", 0, [](Engine& e) { e.CreateObject("a"); });
  engine.RegisterScene("B", 1, [](Engine& e) { e.CreateObject("b"); });
  EXPECT_EQ(engine.GetSleepTimeout(), Engine::SleepTimeout::SystemSetting);
  engine.LoadScene("A");
  // The load takes effect only when a frame runs.
  engine.Frame(1.0f / 60);
  engine.SetSleepTimeout(Engine::SleepTimeout::NeverSleep);
  engine.LoadScene("B");
  engine.Frame(1.0f / 60);
  // Without the switch to "B" the next check would prove nothing, so the test stops here if it
  // failed.
  ASSERT_EQ(engine.ActiveSceneName(), "B");
  EXPECT_EQ(engine.GetSleepTimeout(), Engine::SleepTimeout::NeverSleep);
  engine.SetSleepTimeout(Engine::SleepTimeout::SystemSetting);
  EXPECT_EQ(engine.GetSleepTimeout(), Engine::SleepTimeout::SystemSetting);
}

}  // namespace
}  // namespace sl
