// Play in the shiftlight program: the game itself is the shiftlight-play program beside it, which
// this one becomes (same process, same arguments and environment). The tool commands run here
// without the window and sound code, whose libraries take longer to load than a race takes to run.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "app/play.h"

#ifndef SL_PLAY_PROGRAM
#define SL_PLAY_PROGRAM "shiftlight-play"
#endif

namespace game {

namespace {

/// This process's own arguments, as it was started with them.
std::vector<std::string> OwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> args;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\0', at);
    args.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return args;
}

}  // namespace

int Play(const PlayOptions& /*options*/, const Paths& /*paths*/) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path game = (ec ? std::filesystem::path() : self.parent_path()) / SL_PLAY_PROGRAM;
  std::vector<std::string> args = OwnArguments();
  if (args.empty()) args.emplace_back("shiftlight");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::execv(game.c_str(), argv.data());
  std::cerr << "shiftlight: cannot start the game (" << game.string() << "): " << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace game
