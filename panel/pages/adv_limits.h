// The arithmetic of the advanced cache settings page and the Memory Furlex
// page: the largest cache ceiling and memory floor a machine accepts, the slider
// positions that stand for them, and the texts of their labels.
// Sizes: KB is 1024 bytes, MB 1024 KB; every division truncates.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "settings/policy.h"
#include "settings/prg_options.h"

// Cache ceiling limit L (KB): about 78 % of the physical memory, a multiple of
// 512, at most 2,095,083.
std::uint32_t CacheCeilingLimit(std::uint64_t physicalBytes);

// The ceiling slider runs from 5 to 64 sixty-fourths of L.
constexpr int kCeilingSliderMin = 5;
constexpr int kCeilingSliderMax = 64;
// The ceiling (KB) that a slider position stores: position x L / 64.
std::uint32_t CeilingFromPosition(std::uint32_t position, std::uint32_t limit);
// The position that shows a stored ceiling: ceiling x 64 / L (0 when L is 0).
std::uint32_t CeilingPosition(std::uint32_t ceilingKb, std::uint32_t limit);
// A stored ceiling above L comes down to 64 KB below L; the answer is whether
// (and to what) it must be lowered.
bool CeilingNeedsLowering(std::uint32_t ceilingKb, std::uint32_t limit, std::uint32_t& lowered);

// "Maximum Cache Size : <size text>", as the page shows the stored ceiling when
// it loads.
std::wstring CeilingLoadedLabel(std::uint32_t ceilingKb);
// The ceiling label after a slider movement: above 131,072 KB "Maximum Cache
// Size: <size text>", above 1024 KB "Maximum Cache Size: %d MB", otherwise
// "Maximum Cache Size: %d KB".
std::wstring CeilingMovedLabel(std::uint32_t ceilingKb);
// The size at the right end of the ceiling slider (L) and at its left end
// ((L / 64) x 5).
std::wstring CeilingRightEndLabel(std::uint32_t limit);
std::wstring CeilingLeftEndLabel(std::uint32_t limit);
// "Based on Available Memory: %d%"
std::wstring ShareLabel(std::uint32_t basedOnRam);
// "Check for System cache every: %d Second"
std::wstring IntervalLabel(std::uint32_t cacheCheck);

// Memory floor limit F (MB): about two thirds of the physical memory, at most 2045.
std::uint32_t FloorLimit(std::uint64_t physicalBytes);

// The floor slider runs from 11 to 54 fifty-fourths of F; the hours slider from 1 to 27.
constexpr int kFloorSliderMin = 11;
constexpr int kFloorSliderMax = 54;
constexpr int kHoursSliderMin = CPrgOptions::kAutoOptHourMin;
constexpr int kHoursSliderMax = CPrgOptions::kAutoOptHourMax;
// The floor (MB) that a slider position stores: position x F / 54.
std::uint32_t FloorFromPosition(std::uint32_t position, std::uint32_t limit);
// The position that shows a stored floor: floor x 54 / F (0 when F is 0).
std::uint32_t FloorPosition(std::uint32_t floorMb, std::uint32_t limit);

// "%d MB" and "%d Hours".
std::wstring MegabytesLabel(std::uint32_t mb);
std::wstring HoursLabel(std::uint32_t hours);

// What a slider movement stores. Each page stores every value its sliders show
// at once, except a value whose control showed a policy's value when the page
// loaded it (`shownPinned`): that one is left as the user stored it, whatever
// the policy does meanwhile. Each stored value comes back as its setter holds
// it (for its label); a value left alone comes back empty.
struct AdvancedSliders {
  std::uint32_t ceilingPosition = 0;
  std::uint32_t share = 0;  // percent
  std::uint32_t interval = 0;  // seconds
};
struct AdvancedStored {
  std::optional<std::uint32_t> ceilingKb;
  std::optional<std::uint32_t> share;
  std::optional<std::uint32_t> interval;
};
// The advanced page: MaxCacheSize (position x limit / 64), BasedOnRam, CacheCheck.
AdvancedStored StoreAdvancedSliders(CPrgOptions& options, const AdvancedSliders& sliders, std::uint32_t ceilingLimit,
                                    const PinnedSettings& shownPinned);

struct FurlexStored {
  std::optional<std::uint32_t> furlex;
  std::optional<std::uint32_t> floorMb;
  std::optional<std::uint32_t> hours;
};
// The Memory Furlex page, either slider: Furlex on, RamAvailable (position x
// floor limit / 54), then AutoOptHour from the hours slider, then Furlex on once
// more.
FurlexStored StoreFurlexSliders(CPrgOptions& options, std::uint32_t floorPosition, std::uint32_t floorLimit,
                                std::uint32_t hoursPosition, const PinnedSettings& shownPinned);
// The Memory Furlex page's label update, which stores the hours slider's
// position as AutoOptHour each time it runs (loading included).
std::optional<std::uint32_t> StoreFurlexHours(CPrgOptions& options, std::uint32_t hoursPosition,
                                              const PinnedSettings& shownPinned);
