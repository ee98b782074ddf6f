// What a squeeze or an emptying of the cache that the user started did: the
// available memory and the cache's size measured just before it and once it
// has ended, said in one line ("Freed 812 MB: available 1.25 GB → 2.04 GB").
// The tray monitor shows the line in a balloon, the optimise page under its
// button. Sizes read as on the memory status page.
#pragma once
#include <cstdint>
#include <string>

class CMemStatus;
class CSystemCache;

struct MemoryFigures {
  std::uint64_t availBytes = 0;
  std::uint64_t cacheBytes = 0;
};

// Takes both figures now. A cache that cannot be read counts as empty.
MemoryFigures MeasureMemory(CMemStatus& memory, CSystemCache& cache);

enum class UserAction {
  Squeeze,     // free memory: one squeeze or a plan of several (the cache may be emptied first)
  EmptyCache,  // empty the system cache
};

// A size as the reports say it: as the status page says it, and nothing as "0 MB".
std::wstring ReportSizeText(std::uint64_t bytes);

// The line for an action, a gain, no change and a loss each said as they are.
std::wstring ActionReportText(UserAction action, const MemoryFigures& before, const MemoryFigures& after);

// One report per action. Begin with the figures before; then, at every timer
// tick, Due says whether the action has ended: a squeeze once its mutex has
// been seen and is gone (or never appeared within kSqueezeStartMs, e.g. a
// squeeze refused at once), an emptying kEmptySettleMs after it returned, so
// that the memory it gave back is counted. Presses that come while a report is
// pending join it: they get no report of their own, and the one report covers
// them all from the first press's figures to the end of the last squeeze.
class ActionReporter {
 public:
  static constexpr std::uint32_t kSqueezeStartMs = 2000;
  static constexpr std::uint32_t kEmptySettleMs = 1000;

  // False when a report is already pending (the press joins it).
  bool Begin(UserAction action, const MemoryFigures& before, std::uint32_t nowMs);
  // The clock is the system's tick count; it may wrap.
  bool Due(std::uint32_t nowMs, bool squeezeRunning);
  // The pending report's line, finished with the figures measured now; the
  // reporter is then free for the next action.
  std::wstring Finish(const MemoryFigures& after);
  bool Pending() const { return m_pending; }
  // The action the pending (or last) report is about: a squeeze once any press
  // of one joined it.
  UserAction Action() const { return m_action; }

 private:
  bool m_pending = false;
  bool m_sawSqueeze = false;
  UserAction m_action = UserAction::Squeeze;
  MemoryFigures m_before;
  std::uint32_t m_startMs = 0;
};
