// The content bundle: a broken file is refused with BundleError, and what it accepts writes back
// to the same bytes; anything else escaping is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const game::content::Bundle b = game::content::ParseBundle(bytes);
    if (game::content::WriteBundle(b) != bytes) std::abort();
  } catch (const game::content::BundleError&) {
  }
  return 0;
}
