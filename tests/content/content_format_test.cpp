/*
 * Pins down the formats in which content is delivered: the hash, the bundle file and the manifest
 * that maps bundle names to hashes. Valid data is written and read back, then damaged in one way
 * at a time to show that the parser refuses it. Offsets into the bundle are spelled out by hand,
 * so a change of layout must be followed here.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/bundle.h"
#include "content/content_hash.h"

namespace game::content {
namespace {

// Borrows the text form of the 16-byte hash by cutting the 32-byte digest into two halves.
std::string Hex(const std::array<std::uint8_t, 32>& d) {
  Hash128 lo, hi;
  std::copy(d.begin(), d.begin() + 16, lo.bytes.begin());
  std::copy(d.begin() + 16, d.end(), hi.bytes.begin());
  return lo.ToText() + hi.ToText();
}

TEST(ContentHash, Sha256MatchesTheStandardsVectors) {
  struct Case {
    std::string input, digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first tail block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrst"
       "u",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // The trace is cut to 20 characters because one input is a million long.
    SCOPED_TRACE(c.input.substr(0, 20));
    EXPECT_EQ(Hex(Sha256(c.input)), c.digest);
    // The content hash is the first half of the digest: 16 bytes, or 32 hex digits.
    EXPECT_EQ(ContentHash(c.input).ToText(), c.digest.substr(0, 32));
  }
}

TEST(ContentHash, TextFormRoundTripsAndParsingIsStrict) {
  const Hash128 h = ContentHash("gameplay");
  EXPECT_EQ(Hash128::Parse(h.ToText()), h);
  std::string upper = h.ToText();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Hash128::Parse(upper), h);
  // In turn: empty, one digit short, one too many, the right length with a leading space, and the
  // right length with a letter beyond f.
  for (std::string bad : {std::string(), h.ToText().substr(1), h.ToText() + "0", " " + h.ToText().substr(1),
                          h.ToText().substr(0, 31) + "g"})
    EXPECT_FALSE(Hash128::Parse(bad).has_value()) << bad;
}

Bundle Sample() { return Bundle{{{"levels.json", R"({"levels": []})"}, {"cars.json", "[1, 2]"}}}; }

TEST(BundleFormat, RoundTripsAndRefusesEveryTruncation) {
  const std::string bytes = WriteBundle(Sample());
  const Bundle back = ParseBundle(bytes);
  EXPECT_EQ(back.entries, Sample().entries);
  ASSERT_NE(back.Find("cars.json"), nullptr);
  EXPECT_EQ(*back.Find("cars.json"), "[1, 2]");
  EXPECT_EQ(back.Find("other"), nullptr);
  // Each shorter prefix must throw, so a download cut off at whatever byte cannot pass for a
  // smaller bundle.
  for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_THROW(ParseBundle(bytes.substr(0, n)), BundleError) << n;
}

TEST(BundleFormat, RefusesMalformedFiles) {
  const std::string good = WriteBundle(Sample());
  // Overwrites bytes without changing the file's length, so the offsets of later fields stay
  // valid.
  auto with = [&](std::size_t at, std::string_view replacement) {
    std::string b = good;
    b.replace(at, replacement.size(), replacement);
    return b;
  };
  // The first entry's data length follows 10 bytes of header, 2 of entry count, 1 of name length
  // and the 11 of the name, so it is at 24. The name itself begins at 13.
  const std::size_t firstLength = 10 + 2 + 1 + std::string("levels.json").size();
  struct Case {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"magic", with(0, "XL")},
      {"version", with(8, std::string("\x02\x00", 2))},
      {"no entries", with(10, std::string("\x00\x00", 2))},
      {"more entries than present", with(10, std::string("\x03\x00", 2))},
      {"bytes after the last entry", good + "x"},
      {"a length past the end", with(firstLength, "\xff\xff\xff\x7f")},
      {"a bad name", with(13, "L")},
      {"not JSON", WriteBundle(Bundle{{{"a.json", "{"}}})},
      {"a name twice", WriteBundle(Bundle{{{"a.json", "1"}, {"a.json", "2"}}})},
  };
  // The last two rows are built by WriteBundle, which checks neither the JSON nor repeated names;
  // that is left to the parser. A bad name it refuses itself, as the next line shows.
  for (const auto& c : cases) EXPECT_THROW(ParseBundle(c.bytes), BundleError) << c.why;
  EXPECT_THROW(WriteBundle(Bundle{{{"Bad Name", "1"}}}), BundleError);
}

TEST(ManifestFormat, RoundTripsAndRefusesMalformedText) {
  const Manifest m = {{"gameplay", ContentHash("x")}, {"other", ContentHash("y")}};
  EXPECT_EQ(ParseManifest(WriteManifest(m)), m);
  const std::string h = ContentHash("x").ToText();
  // The last text has a valid header followed by as many line ends as the size limit allows, so
  // the whole is over the limit.
  for (std::string bad : {
           std::string(),
           std::string("SLMANIFEST 2\n"),
           "SLMANIFEST 1\ngameplay " + h,                             // no line end
           "SLMANIFEST 1\ngameplay  " + h + "\n",                     // two spaces
           "SLMANIFEST 1\ngameplay " + h.substr(2) + "\n",            // short hash
           "SLMANIFEST 1\nGame " + h + "\n",                          // bad name
           "SLMANIFEST 1\ngameplay " + h + "\ngameplay " + h + "\n",  // twice
           "SLMANIFEST 1\n" + std::string(kMaxManifestBytes, '\n'),
       })
    EXPECT_THROW(ParseManifest(bad), BundleError) << bad.substr(0, 60);
}

}  // namespace
}  // namespace game::content
