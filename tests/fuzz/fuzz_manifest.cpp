// The content manifest: a broken file is refused with BundleError; anything else escaping is a bug.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    game::content::ParseManifest(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const game::content::BundleError&) {
  }
  return 0;
}
