// `shiftlight pack`: the content server's three files from a content folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "content/bundle.h"
#include "platform/core/log.h"
#include "scenes/loading_scene.h"
#include "support/temp_dir.h"

namespace game {
namespace {

// Runs the sub-command inside the test process and returns its exit code. Standard output is
// captured and dropped; standard error is handed back only when the caller passes a string for it.
int Pack(const std::filesystem::path& in, const std::filesystem::path& out, std::string* err = nullptr) {
  std::vector<std::string> args = {"shiftlight", "pack", in.string(), out.string()};
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = RunMain(static_cast<int>(argv.size()), argv.data());
  ::testing::internal::GetCapturedStdout();
  // Both captures have to be ended before the next call, because a stream can have only one
  // capture at a time.
  const std::string e = ::testing::internal::GetCapturedStderr();
  if (err) *err = e;
  return code;
}

// Binary mode matters here, as the content hash is taken over the exact bytes of the bundle.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PackCommand, WritesABundleTheManifestNamesByItsHash) {
  sl::debug::SetEchoToStderr(false);
  sl::testing::TempDir dir;
  ASSERT_EQ(Pack(SL_ASSET_DIR, dir / "out"), 0);
  const std::string bundle = Slurp(dir / "out" / "gameplay");
  const content::Manifest manifest = content::ParseManifest(Slurp(dir / "out" / "AssetBundles"));
  // Checked first because at() throws when the name is absent.
  ASSERT_EQ(manifest.count("gameplay"), 1u);
  EXPECT_EQ(manifest.at("gameplay"), content::ContentHash(bundle));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out" / "Version.txt"));
  // Reads the bundle back into game content, so its level 1 can be compared with the same level
  // loaded straight from the asset folder.
  const GameplayContent c = ContentFromBundle(content::ParseBundle(bundle), {});
  EXPECT_EQ(c.levels->Level(1)->rival, GameplayContent::Load(SL_ASSET_DIR).levels->Level(1)->rival);
}

TEST(PackCommand, RefusesContentTheGameWouldRefuse) {
  sl::debug::SetEchoToStderr(false);
  sl::testing::TempDir dir;
  std::filesystem::create_directories(dir / "in");
  std::filesystem::copy_file(std::filesystem::path(SL_ASSET_DIR) / "cars.json", dir / "in" / "cars.json");
  std::string levels = Slurp(std::filesystem::path(SL_ASSET_DIR) / "levels.json");
  // Both texts are 11 characters long, the new one padded with a space. 99 lies outside the
  // allowed 0..10. If the text were absent, replace would throw and fail the test.
  levels.replace(levels.find("\"drag\": 0.3"), 11, "\"drag\": 99 ");
  std::ofstream(dir / "in" / "levels.json") << levels;
  std::string err;
  EXPECT_EQ(Pack(dir / "in", dir / "out", &err), 1);
  EXPECT_NE(err.find("levels.json"), std::string::npos) << err;
  // A refusal must leave no bundle in the output folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "gameplay"));
}

}  // namespace
}  // namespace game
