// A profile record of arbitrary bytes laid over the template and stored through
// the settings object, with and without administrative rights: the store must
// keep every value within what its readers accept.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/sim/machine.h"
#include "settings/prg_options.h"
#include "settings/profile_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::Reset();
  sim::Machine& m = sim::TheMachine();
  m.administrator = size == 0 || (data[0] & 1);
  m.SetPhysicalMemory((size > 1 ? 64ull + data[1] * 128ull : 512ull) << 20);
  CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
  ProfileRecord record = ProfileRecord::Template();
  std::memcpy(record.bytes.data(), data, std::min(size, ProfileRecord::kSize));
  options.ApplyProfile(record);
  if (options.GetMaxCacheSize() > CPrgOptions::kMaxCacheSizeCeiling) __builtin_trap();
  if (options.GetRamAvailable() > CPrgOptions::kRamAvailableCeiling) __builtin_trap();
  if (options.GetCacheUsage() > CPrgOptions::kCacheUsageCeiling) __builtin_trap();
  std::uint32_t hours = options.GetAutoOptHour();
  if (m.administrator && (hours < 1 || hours > 27)) __builtin_trap();
  if (m.OpenKeyCount() != 0) __builtin_trap();
  return 0;
}
