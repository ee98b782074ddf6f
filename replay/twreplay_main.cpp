// twreplay: replays a recorded memory trace through the service's cache tuning
// in every mode (see twreplay --help).
#include <iostream>
#include <string>
#include <vector>

#include "replay/replay_command.h"

#ifdef _WIN32
#include <filesystem>
#include <system_error>

// The command line arrives in UTF-16; the replay takes UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    try {
      args.push_back(std::filesystem::path(argv[i]).u8string());
    } catch (const std::system_error&) {
      std::cerr << "twreplay: argument " << i << " is not valid UTF-16\n";
      return kReplayUsage;
    }
  }
  return RunReplayCommand(args, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunReplayCommand(args, std::cout, std::cerr);
}
#endif
