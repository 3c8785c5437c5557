#pragma once
// Web addresses the game may hand to the platform's browser or store application, and the piece
// that hands them over.
//
// Only http and https addresses are ever opened: the scheme (either case) followed by "://" and a
// host, made of printable ASCII with no spaces. Anything else (another scheme, a relative path, a
// control character, a byte above 0x7e) is refused, so an address can never reach the opener as
// an option, a file or a command. Non-ASCII text belongs in an address percent-encoded
// (UrlEncode).

#include <string>
#include <string_view>

namespace sl {

/// Why `address` may not be opened, in a few words ("no host", "the scheme is not http or
/// https", ...); empty when it may.
std::string WebAddressProblem(std::string_view address);
inline bool IsWebAddress(std::string_view address) { return WebAddressProblem(address).empty(); }

/// Percent-encodes every byte except the unreserved characters A-Z a-z 0-9 - . _ ~ (a space
/// becomes "%20"), so that `text` can stand as one query value or path segment.
std::string UrlEncode(std::string_view text);

/// `address` as a log line may show it: at most 200 bytes, control characters and bytes above
/// 0x7e as \xNN, so a refused address cannot break or forge log lines.
std::string LoggableAddress(std::string_view address);

/// What opens a checked address. Engine::OpenAddress calls Open only with an address that
/// IsWebAddress accepts, on the main thread, and expects it to return at once (it never reports
/// whether a page opened). The desktop's opener is sl::DesktopOpener (platform/desktop); tests
/// install recording ones.
class AddressOpener {
 public:
  virtual ~AddressOpener() = default;
  virtual void Open(const std::string& address) = 0;
};

}  // namespace sl
