// What every Store promises, checked on both implementations: typed values with defaults, exact
// keys, one value per key.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/core/log.h"
#include "platform/store/memory_store.h"
#include "platform/store/sqlite_store.h"
#include "support/temp_dir.h"

namespace sl {
namespace {

struct StoreKind {
  const char* name;
  // Receives the test's folder so that a file-backed store can live in it; the memory store
  // ignores it.
  std::function<std::unique_ptr<Store>(const testing::TempDir&)> make;
};

void PrintTo(const StoreKind& k, std::ostream* os) { *os << k.name; }

class StoreContract : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    debug::SetEchoToStderr(false);
    store_ = GetParam().make(dir_);
  }
  Store& S() { return *store_; }

  // Declared before store_, so it is destroyed after it: a file-backed store closes its file while
  // the folder still exists.
  testing::TempDir dir_;
  std::unique_ptr<Store> store_;
};

// The numeric values 0 to 2 also serve to build key names and trace messages.
enum class Type { Int, Float, String };
const Type kTypes[] = {Type::Int, Type::Float, Type::String};

// One fixed value per type, which ExpectOnly repeats; the two have to be changed together.
void Write(Store& s, std::string_view key, Type type) {
  switch (type) {
    case Type::Int:
      s.SetInt(key, 42);
      break;
    case Type::Float:
      s.SetFloat(key, 2.5f);
      break;
    case Type::String:
      s.SetString(key, "blue");
      break;
  }
}

// Reads the key with all three getters, each with a default no write ever uses, and checks that
// only the getter of `stored` sees the value Write() gave it.
void ExpectOnly(const Store& s, std::string_view key, Type stored) {
  // After a Float write, for example, the getters must return -7, 2.5 and "none": a number is not
  // converted between int and float.
  EXPECT_EQ(s.GetInt(key, -7), stored == Type::Int ? 42 : -7);
  EXPECT_EQ(s.GetFloat(key, -7.5f), stored == Type::Float ? 2.5f : -7.5f);
  EXPECT_EQ(s.GetString(key, "none"), stored == Type::String ? "blue" : "none");
  EXPECT_TRUE(s.HasKey(key));
}

TEST_P(StoreContract, AbsentKeysReadAsTheDefault) {
  // The first three calls pass no default and so pin down the built-in ones: 0, 0.0f and the empty
  // string.
  EXPECT_EQ(S().GetInt("missing"), 0);
  EXPECT_EQ(S().GetFloat("missing"), 0.0f);
  EXPECT_EQ(S().GetString("missing"), "");
  EXPECT_EQ(S().GetInt("missing", 1), 1);
  EXPECT_EQ(S().GetFloat("missing", 30.0f), 30.0f);
  EXPECT_EQ(S().GetString("missing", "0"), "0");
  EXPECT_FALSE(S().HasKey("missing"));
}

TEST_P(StoreContract, AKeyIsReadOnlyAsTheTypeItWasWritten) {
  for (Type t : kTypes) {
    SCOPED_TRACE(static_cast<int>(t));
    // The loop shares one store, so each type gets a key of its own: "key0", "key1" and "key2".
    const std::string key = "key" + std::to_string(static_cast<int>(t));
    Write(S(), key, t);
    ExpectOnly(S(), key, t);
  }
}

TEST_P(StoreContract, WritingAnotherTypeReplacesTheValue) {
  for (Type from : kTypes) {
    for (Type to : kTypes) {
      SCOPED_TRACE(std::to_string(static_cast<int>(from)) + " -> " + std::to_string(static_cast<int>(to)));
      // Nine pairs, "k00" to "k22", including a type replaced by itself. The old type's getter
      // must fall back to its default after the second write.
      const std::string key = "k" + std::to_string(static_cast<int>(from)) + std::to_string(static_cast<int>(to));
      Write(S(), key, from);
      Write(S(), key, to);
      ExpectOnly(S(), key, to);
    }
  }
}

TEST_P(StoreContract, KeysAreExactAndCaseSensitive) {
  const char* keys[] = {"Cars", "cars", "CARS", "Cars ", " Cars", "Ca rs", "1 race_Time", "1 race_time", ""};
  int value = 100;
  for (const char* k : keys) S().SetInt(k, value++);
  // Counting restarts so each key is expected to hold the value it was given, 100 for "Cars" up to
  // 108 for the empty key. Were two keys treated as one, the earlier would show the later one's
  // number.
  value = 100;
  for (const char* k : keys) EXPECT_EQ(S().GetInt(k, -1), value++) << "key '" << k << "'";
  EXPECT_FALSE(S().HasKey("cArs"));
  EXPECT_FALSE(S().HasKey("Cars  "));
}

TEST_P(StoreContract, AKeyHoldingTheDefaultValueStillExists) {
  // The game checks presence alone for some keys ("isShowRateUs"), so 0 and "" must count.
  S().SetInt("zero", 0);
  S().SetFloat("zerof", 0.0f);
  S().SetString("empty", "");
  EXPECT_TRUE(S().HasKey("zero"));
  EXPECT_TRUE(S().HasKey("zerof"));
  EXPECT_TRUE(S().HasKey("empty"));
  // The default differs from the stored value, so a stored 0 cannot be confused with an absent
  // key.
  EXPECT_EQ(S().GetInt("zero", 5), 0);
  EXPECT_EQ(S().GetString("empty", "x"), "");
}

TEST_P(StoreContract, OverwritingKeepsOnlyTheLatestValue) {
  S().SetInt("CoinsGame", 10);
  S().SetInt("CoinsGame", 25);
  S().SetString("carSaved", "3");
  S().SetString("carSaved", "12");
  EXPECT_EQ(S().GetInt("CoinsGame"), 25);
  EXPECT_EQ(S().GetString("carSaved"), "12");
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StoreContract,
    ::testing::Values(StoreKind{"Memory", [](const testing::TempDir&) { return std::make_unique<MemoryStore>(); }},
                      StoreKind{"Sqlite",
                                [](const testing::TempDir& dir) -> std::unique_ptr<Store> {
                                  return SqliteStore::Open(dir / "progress.db");
                                }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sl
