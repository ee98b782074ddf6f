// twsrv's console commands on arbitrary argument vectors, against a simulated
// service manager in whatever state the first bytes choose.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/names.h"
#include "platform/sim/machine.h"
#include "service/console_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::Reset();
  sim::Machine& m = sim::TheMachine();
  m.onSleep = nullptr;
  if (size > 0) {
    std::uint8_t knobs = data[0];
    m.serviceManager.managerDenied = knobs & 1;
    m.serviceManager.ignoresStop = knobs & 2;
    m.serviceManager.startFails = knobs & 4;
    m.serviceManager.startPendingQueries = (knobs >> 3) & 7;
    m.serviceManager.checkPointGrows = knobs & 64;
    if (knobs & 128) {
      sim::SimService service;
      service.name = kServiceName;
      service.binaryPath = L"\"C:\\elsewhere\\twsrv.exe\"";
      m.serviceManager.services[L"tidewarden service"] = service;
    }
    ++data;
    --size;
  }
  // Arguments separated by zero bytes; each byte becomes one wide character.
  std::vector<std::wstring> args{L"twsrv", L""};
  for (std::size_t i = 0; i < size && args.size() < 12; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<wchar_t>(data[i]);
  }
  std::vector<const wchar_t*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  RunConsoleCommands(static_cast<int>(argv.size()), argv.data());
  return 0;
}
