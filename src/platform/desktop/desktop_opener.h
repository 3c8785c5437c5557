#pragma once
// The desktop's address opener: starts the desktop's opener program (xdg-open) with the address
// as its one argument and returns at once. Installed by the windowed run
// (engine.SetAddressOpener(std::make_unique<sl::DesktopOpener>())); Engine::OpenAddress has
// checked the address already.
//
// The program is started with posix_spawnp: no shell reads the address, so quotes, ';', '$(...)'
// or '&' in it are plain characters of one argument. It is not preceded by "--": xdg-open refuses
// "--" as an unknown option. The address cannot be taken for an option anyway, because only
// addresses that begin with "http://" or "https://" get here (and Open checks that again). The
// child gets /dev/null as its input and none of the game's open files beyond standard output and
// error (the store, the data folder's lock and the log stay the game's). Nothing waits for the
// program to finish; a small thread per start reaps it when it ends, so no zombie is left and no
// SIGCHLD handler is needed.

#include <sys/types.h>
#include <string>

#include "platform/core/web_address.h"

namespace sl {

class DesktopOpener : public AddressOpener {
 public:
  /// `program` is found on PATH as a shell would find it (a name with a '/' is used as given).
  explicit DesktopOpener(std::string program = "xdg-open");

  /// Starts the program for `address`; a refused address or a failed start is one debug-log line.
  void Open(const std::string& address) override;
  /// Open, returning the started program's process id, or -1 when nothing was started.
  pid_t Start(const std::string& address);

 private:
  std::string program_;
};

}  // namespace sl
