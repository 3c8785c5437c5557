/*
 * Checks, encodes and prints addresses byte by byte, keeping no state between calls.
 * WebAddressProblem is a chain of refusals (bytes, then scheme, then host), so the later steps cut
 * up text already known to be printable ASCII. UrlEncode and LoggableAddress share one table of
 * hex digits, and neither needs its input to be a valid address.
 */
#include "platform/core/web_address.h"

#include <cstddef>

namespace sl {

namespace {

// Only `text` is folded to lower case, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

std::string WebAddressProblem(std::string_view address) {
  if (address.empty()) return "empty";
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f) return "a space, control character or non-ASCII byte";
  }
  std::size_t rest = 0;
  if (StartsWithNoCase(address, "https://"))
    rest = 8;
  else if (StartsWithNoCase(address, "http://"))
    rest = 7;
  else
    return "the scheme is not http or https";
  // The authority runs to the first '/', '?' or '#'; the host is what remains without the user
  // part before '@' and the port after the last ':' (an IPv6 host keeps its brackets).
  std::string_view authority = address.substr(rest);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // A ']' after the last colon means that colon belongs to the IPv6 host: "[::1]" stays whole,
  // while "[::1]:80" loses ":80".
  if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos && host.find(']', colon) == host.npos)
    host = host.substr(0, colon);
  if (host.empty() || host == "[]") return "no host";
  return {};
}

std::string UrlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, because a negative char shifted right would index before the start of kHex. The
    // two halves of '/' (0x2F) give "%2F".
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

std::string LoggableAddress(std::string_view address) {
  constexpr std::size_t kShown = 200;
  std::string out;
  // The limit counts input bytes: 200 escaped ones plus the dots make 803 characters.
  for (std::size_t i = 0; i < address.size() && i < kShown; ++i) {
    const auto byte = static_cast<unsigned char>(address[i]);
    if (byte < 0x20 || byte >= 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    } else {
      out += address[i];
    }
  }
  if (address.size() > kShown) out += "...";
  return out;
}

}  // namespace sl
