/*
 * Converts between slider positions and stored sizes, builds the label texts and writes slider
 * values through the options setters. A page derives a limit from the physical memory, uses it to
 * turn a stored value into a position, and passes a limit again when a moved position is stored.
 * Both conversions truncate, so a round trip may come back smaller but never larger. The functions
 * keep no state of their own; what they change is the options object the caller hands in.
 */
#include "panel/pages/adv_limits.h"

#include <algorithm>
#include <cwchar>

#include "memengine/size_text.h"
#include "settings/prg_options.h"

namespace {

constexpr std::uint32_t kCeilingLoweredBy = 64;      // KB below the limit

constexpr std::uint32_t kFloorLimitMax = 2045;       // MB

// The buffer's 96 characters include the terminator. The longest text here with a ten-digit number
// stays well below that, but a longer label needs a larger buffer.
std::wstring Format(const wchar_t* format, std::uint32_t value) {
  wchar_t text[96];
  std::swprintf(text, 96, format, static_cast<unsigned>(value));
  return text;
}

// The shared whole-number size text of a KB amount.
std::wstring KilobyteSize(std::uint64_t kb) { return SizeText(true, kb * 1024); }

}  // namespace

// The same rule as the stored ceiling's default.
std::uint32_t CacheCeilingLimit(std::uint64_t physicalBytes) { return CPrgOptions::DefaultMaxCacheSize(physicalBytes); }

std::uint32_t CeilingFromPosition(std::uint32_t position, std::uint32_t limit) {
  return static_cast<std::uint32_t>(std::uint64_t{position} * limit / kCeilingSliderMax);
}

// A limit divisible by 64 brings every position back exactly. Otherwise a step can be lost: with a
// limit of 1000, position 5 stores 78 KB, and 78 x 64 / 1000 shows as 4.
std::uint32_t CeilingPosition(std::uint32_t ceilingKb, std::uint32_t limit) {
  if (limit == 0) return 0;
  return static_cast<std::uint32_t>(std::uint64_t{ceilingKb} * kCeilingSliderMax / limit);
}

// A ceiling equal to the limit stays, and `lowered` is written only when the answer is true. A
// ceiling of 1200 against a limit of 1000 gives 936.
bool CeilingNeedsLowering(std::uint32_t ceilingKb, std::uint32_t limit, std::uint32_t& lowered) {
  if (ceilingKb <= limit) return false;
  // A machine that reports no memory has a limit of 0: the ceiling goes to 0
  // rather than wrapping round to the largest number.
  lowered = limit > kCeilingLoweredBy ? limit - kCeilingLoweredBy : 0;
  return true;
}

std::wstring CeilingLoadedLabel(std::uint32_t ceilingKb) {
  return L"Maximum Cache Size : " + KilobyteSize(ceilingKb);
}

std::wstring CeilingMovedLabel(std::uint32_t ceilingKb) {
  if (ceilingKb > 131072) return L"Maximum Cache Size: " + KilobyteSize(ceilingKb);
  // Exactly 131072 KB still lands here as 128 MB, and 1536 KB shows as 1 MB.
  if (ceilingKb > 1024) return Format(L"Maximum Cache Size: %u MB", ceilingKb / 1024);
  return Format(L"Maximum Cache Size: %u KB", ceilingKb);
}

std::wstring CeilingRightEndLabel(std::uint32_t limit) { return KilobyteSize(limit); }

std::wstring CeilingLeftEndLabel(std::uint32_t limit) {
  // The division comes first, so this can differ slightly from what position 5 stores: a limit of
  // 1000 gives 15 x 5 = 75 KB here, but 78 KB from CeilingFromPosition.
  return KilobyteSize(std::uint64_t{limit / kCeilingSliderMax} * kCeilingSliderMin);
}

std::wstring ShareLabel(std::uint32_t basedOnRam) { return Format(L"Based on Available Memory: %u%%", basedOnRam); }

std::wstring IntervalLabel(std::uint32_t cacheCheck) {
  return Format(L"Check for System cache every: %u Second", cacheCheck);
}

std::uint32_t FloorLimit(std::uint64_t physicalBytes) {
  // The setter's own cap, held lower.
  return std::min(CPrgOptions::RamAvailableCap(physicalBytes), kFloorLimitMax);
}

std::uint32_t FloorFromPosition(std::uint32_t position, std::uint32_t limit) {
  return static_cast<std::uint32_t>(std::uint64_t{position} * limit / kFloorSliderMax);
}

std::uint32_t FloorPosition(std::uint32_t floorMb, std::uint32_t limit) {
  if (limit == 0) return 0;
  return static_cast<std::uint32_t>(std::uint64_t{floorMb} * kFloorSliderMax / limit);
}

std::wstring MegabytesLabel(std::uint32_t mb) { return Format(L"%u MB", mb); }

std::wstring HoursLabel(std::uint32_t hours) { return Format(L"%u Hours", hours); }

AdvancedStored StoreAdvancedSliders(CPrgOptions& options, const AdvancedSliders& sliders, std::uint32_t ceilingLimit,
                                    const PinnedSettings& shownPinned) {
  AdvancedStored stored;
  if (!shownPinned.Has(SettingId::MaxCacheSize))
    stored.ceilingKb = options.SetMaxCacheSize(CeilingFromPosition(sliders.ceilingPosition, ceilingLimit));
  if (!shownPinned.Has(SettingId::BasedOnRam)) stored.share = options.SetBasedOnRam(sliders.share);
  stored.interval = options.SetCacheCheck(sliders.interval);  // no policy pins the interval
  return stored;
}

std::optional<std::uint32_t> StoreFurlexHours(CPrgOptions& options, std::uint32_t hoursPosition,
                                              const PinnedSettings& shownPinned) {
  if (shownPinned.Has(SettingId::AutoOptHour)) return std::nullopt;
  return options.SetAutoOptHour(hoursPosition);
}

FurlexStored StoreFurlexSliders(CPrgOptions& options, std::uint32_t floorPosition, std::uint32_t floorLimit,
                                std::uint32_t hoursPosition, const PinnedSettings& shownPinned) {
  FurlexStored stored;
  const bool furlexFree = !shownPinned.Has(SettingId::MemoryFurlexPlus);
  if (furlexFree) stored.furlex = options.SetMemoryFurlexPlus(1);
  if (!shownPinned.Has(SettingId::RamAvailable))
    stored.floorMb = options.SetRamAvailable(FloorFromPosition(floorPosition, floorLimit));
  stored.hours = StoreFurlexHours(options, hoursPosition, shownPinned);
  // This answer replaces the first one, so the caller sets its radio buttons from the last write.
  if (furlexFree) stored.furlex = options.SetMemoryFurlexPlus(1);
  return stored;
}
