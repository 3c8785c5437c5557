/*
 * Converts bundles and manifests between memory and their file forms. Both writers and both
 * parsers apply IsEntryName, so the two directions agree on names. ParseBundle walks its input
 * once through Reader, which refuses any read past the end, while ParseManifest cuts its text line
 * by line. Every refusal is a BundleError thrown before a result is returned, so callers never
 * receive a partly read bundle or manifest.
 */
#include "content/bundle.h"

#include <nlohmann/json.hpp>

namespace game::content {

namespace {

constexpr std::string_view kBundleMagic = "SLBUNDLE";
constexpr std::string_view kManifestHeader = "SLMANIFEST 1";

// Appends the low `bytes` bytes of `v`, lowest first: 300 in two bytes becomes 2C 01. Higher bits
// are dropped silently, so callers check the range first.
void PutLE(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Reads the input front to back; every read checks what is left first.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Offset() const { return pos_; }
  // Cannot wrap below zero, because Take never moves `pos_` past the end.
  std::size_t Left() const { return bytes_.size() - pos_; }
  // Comparing `n` with what is left, instead of adding it to `pos_`, rules out overflow for a huge
  // length. The returned view points into the input and is valid only while that lives; `what`
  // names the field in the error.
  std::string_view Take(std::size_t n, const char* what) {
    if (n > Left())
      throw BundleError("bundle: " + std::string(what) + " at byte " + std::to_string(pos_) + " runs past the end");
    std::string_view s = bytes_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  std::uint32_t LE(int n, const char* what) {
    std::string_view s = Take(static_cast<std::size_t>(n), what);
    std::uint32_t v = 0;
    // Runs from the last byte to the first: 2C 01 gives 1, then 1 × 256 + 44 = 300. The cast to an
    // unsigned byte stops values from 80 hex up being sign-extended over the higher bits. `n` may
    // be at most 4.
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[static_cast<std::size_t>(i)]);
    return v;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

// Upper case, slashes and spaces are refused; the manifest depends on the last, since a space ends
// the name there.
bool IsEntryName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

// Compares exactly, in file order. The pointer refers into `entries` and is lost when that vector
// changes.
const std::string* Bundle::Find(std::string_view name) const {
  for (const auto& [n, text] : entries)
    if (n == name) return &text;
  return nullptr;
}

// Names must be distinct and texts must be JSON, or ParseBundle will refuse the result. One entry
// "a" holding "{}" takes 12 + 1 + 1 + 4 + 2 = 20 bytes.
std::string WriteBundle(const Bundle& bundle) {
  if (bundle.entries.empty() || bundle.entries.size() > kMaxEntries)
    throw BundleError("bundle: 1 to " + std::to_string(kMaxEntries) + " entries needed");
  std::string out(kBundleMagic);
  PutLE(out, kBundleVersion, 2);
  PutLE(out, static_cast<std::uint32_t>(bundle.entries.size()), 2);
  for (const auto& [name, text] : bundle.entries) {
    if (!IsEntryName(name)) throw BundleError("bundle: bad entry name \"" + name + "\"");
    // The length field has four bytes; a longer text would be written with a truncated length.
    if (text.size() > 0xffffffffu) throw BundleError("bundle: entry \"" + name + "\" is too large");
    PutLE(out, static_cast<std::uint32_t>(name.size()), 1);
    out += name;
    PutLE(out, static_cast<std::uint32_t>(text.size()), 4);
    out += text;
  }
  return out;
}

Bundle ParseBundle(std::string_view bytes) {
  Reader r(bytes);
  if (r.Left() < kBundleMagic.size() || bytes.substr(0, kBundleMagic.size()) != kBundleMagic)
    throw BundleError("bundle: not a content bundle (no \"SLBUNDLE\" header)");
  r.Take(kBundleMagic.size(), "the header");
  const std::uint32_t version = r.LE(2, "the version");
  if (version != kBundleVersion)
    throw BundleError("bundle: format version " + std::to_string(version) + ", this build reads " +
                      std::to_string(kBundleVersion));
  const std::uint32_t count = r.LE(2, "the entry count");
  if (count == 0 || count > kMaxEntries)
    throw BundleError("bundle: " + std::to_string(count) + " entries (1 to " + std::to_string(kMaxEntries) + ")");
  Bundle b;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Remembered before the name is read, so the error points at the start of the entry.
    const std::size_t at = r.Offset();
    const std::uint32_t nameLength = r.LE(1, "an entry's name length");
    const std::string_view name = r.Take(nameLength, "an entry's name");
    if (!IsEntryName(name)) throw BundleError("bundle: bad entry name at byte " + std::to_string(at));
    // Searches the entries read so far; the limit on the count keeps this repeated scan short.
    if (b.Find(name)) throw BundleError("bundle: entry \"" + std::string(name) + "\" appears twice");
    const std::uint32_t size = r.LE(4, "an entry's length");
    // A false length fails here before anything is allocated for it, as text is copied only once
    // the entry has passed its checks.
    const std::string_view text = r.Take(size, "an entry's body");
    if (!nlohmann::json::accept(text))
      throw BundleError("bundle: entry \"" + std::string(name) + "\" is not a JSON document");
    b.entries.emplace_back(std::string(name), std::string(text));
  }
  if (r.Left() != 0) throw BundleError("bundle: " + std::to_string(r.Left()) + " bytes after the last entry");
  return b;
}

// The map iterates in name order, so equal manifests give identical text. An empty one yields just
// the header, which ParseManifest accepts.
std::string WriteManifest(const Manifest& manifest) {
  std::string out = std::string(kManifestHeader) + "\n";
  for (const auto& [name, hash] : manifest) {
    if (!IsEntryName(name)) throw BundleError("manifest: bad bundle name \"" + name + "\"");
    out += name + " " + hash.ToText() + "\n";
  }
  return out;
}

Manifest ParseManifest(std::string_view text) {
  if (text.size() > kMaxManifestBytes)
    throw BundleError("manifest: larger than " + std::to_string(kMaxManifestBytes) + " bytes");
  Manifest m;
  int lineNo = 0;
  // Each turn removes one line with its "\n", so a text cut inside a line is refused. A "\r" stays
  // in the line, so "\r\n" endings already fail at the header.
  while (!text.empty()) {
    ++lineNo;
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
      throw BundleError("manifest: line " + std::to_string(lineNo) + " has no line end");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::string where = "manifest: line " + std::to_string(lineNo);
    if (lineNo == 1) {
      if (line != kManifestHeader) throw BundleError(where + ": expected \"SLMANIFEST 1\"");
      continue;
    }
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) throw BundleError(where + ": expected a name, a space and a hash");
    const std::string_view name = line.substr(0, space);
    const auto hash = Hash128::Parse(line.substr(space + 1));
    if (!IsEntryName(name)) throw BundleError(where + ": bad bundle name");
    if (!hash) throw BundleError(where + ": the hash must be 32 hex digits");
    // emplace keeps the first entry and reports false for a repeated name.
    if (!m.emplace(std::string(name), *hash).second) throw BundleError(where + ": \"" + std::string(name) + "\" again");
  }
  if (lineNo == 0) throw BundleError("manifest: empty");
  return m;
}

}  // namespace game::content
