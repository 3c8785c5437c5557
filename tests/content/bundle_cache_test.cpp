/*
 * Checks a disk cache that files bundle bytes under an address and a content hash, in a temporary
 * directory for each test. Bytes are compared with their hash when stored and again when loaded,
 * and a size limit applies. A built-in bundle is found by its hash alone.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "content/bundle_cache.h"
#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace game::content {
namespace {

constexpr const char* kUrl = "https://a.example/3d/gameplay";

TEST(BundleCache, KeepsBytesPerAddressAndHashAndChecksThemOnEveryRead) {
  sl::testing::TempDir dir;
  BundleCache cache(dir / "bundles", 1024);
  const std::string bytes = "bundle bytes";
  const Hash128 hash = ContentHash(bytes);
  EXPECT_FALSE(cache.Load(kUrl, hash));
  ASSERT_TRUE(cache.Store(kUrl, hash, bytes));
  EXPECT_EQ(cache.Load(kUrl, hash), bytes);
  EXPECT_FALSE(cache.Load("https://b.example/gameplay", hash)) << "keyed by address too";

  // A file changed on disk is not used, and goes.
  { std::ofstream(cache.FileFor(kUrl, hash), std::ios::trunc) << "bundle bytez"; }
  sl::debug::LogCapture log;
  // The altered text has the same length as the original, so only the hash can reveal the change.
  EXPECT_FALSE(cache.Load(kUrl, hash));
  EXPECT_TRUE(log.ContainsFragment("does not match its hash; discarded"));
  EXPECT_FALSE(std::filesystem::exists(cache.FileFor(kUrl, hash)));
}

TEST(BundleCache, RefusesBytesThatAreNotWhatTheHashNamesOrTooLarge) {
  sl::testing::TempDir dir;
  // The limit of 8 separates the two refusals: three bytes fit but do not match their hash, while
  // nine match theirs but are too long.
  BundleCache cache(dir / "bundles", 8);
  EXPECT_FALSE(cache.Store(kUrl, ContentHash("abc"), "abd"));
  EXPECT_FALSE(cache.Store(kUrl, ContentHash("123456789"), "123456789"));
  EXPECT_FALSE(cache.Load(kUrl, ContentHash("abc")));
  EXPECT_FALSE(cache.Load(kUrl, ContentHash("123456789")));
}

TEST(BundleCache, TheBuiltInBundleIsCachedForEveryAddress) {
  sl::testing::TempDir dir;
  BundleCache cache(dir / "bundles", 1024);
  cache.SetBuiltIn("shipped");
  EXPECT_EQ(cache.BuiltInHash(), ContentHash("shipped"));
  EXPECT_EQ(cache.Load(kUrl, ContentHash("shipped")), "shipped");
  // Even an empty address finds the built-in bundle.
  EXPECT_EQ(cache.Load("", ContentHash("shipped")), "shipped");
}

}  // namespace
}  // namespace game::content
