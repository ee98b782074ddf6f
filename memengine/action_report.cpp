/*
 * Words the difference between the memory figures taken before and after an action the user
 * started. ActionReporter keeps the state between timer ticks: Begin stores the first figures, Due
 * is polled until it returns true, and Finish makes the line and frees the reporter. Finish does
 * not check that a report is pending, so it belongs after a Begin.
 */
#include "memengine/action_report.h"

#include "memengine/mem_status.h"
#include "memengine/size_text.h"
#include "memengine/system_cache.h"

MemoryFigures MeasureMemory(CMemStatus& memory, CSystemCache& cache) {
  memory.Refresh();
  MemoryFigures figures;
  figures.availBytes = memory.AvailBytes;
  figures.cacheBytes = cache.Query() ? cache.CurrentKB << 10 : 0;
  return figures;
}

// Zero is handled here because SizeText would give "0 Bytes".
std::wstring ReportSizeText(std::uint64_t bytes) { return bytes == 0 ? L"0 MB" : SizeText(true, bytes); }

namespace {

std::wstring FromTo(std::uint64_t before, std::uint64_t after) {
  return ReportSizeText(before) + L" \u2192 " + ReportSizeText(after);
}

}  // namespace

std::wstring ActionReportText(UserAction action, const MemoryFigures& before, const MemoryFigures& after) {
  const std::wstring available = L"available " + FromTo(before.availBytes, after.availBytes);
  if (action == UserAction::EmptyCache) {
    const std::wstring cache = FromTo(before.cacheBytes, after.cacheBytes);
    if (after.cacheBytes < before.cacheBytes) return L"Emptied the cache: " + cache + L"; " + available;
    return L"The cache did not shrink: " + cache + L"; " + available;
  }
  // The sizes are unsigned, so the larger must come first in the subtraction; equal figures read
  // "Freed 0 MB".
  if (after.availBytes >= before.availBytes)
    return L"Freed " + ReportSizeText(after.availBytes - before.availBytes) + L": " + available;
  return L"Freed nothing: " + available + L" (" + ReportSizeText(before.availBytes - after.availBytes) + L" less)";
}

bool ActionReporter::Begin(UserAction action, const MemoryFigures& before, std::uint32_t nowMs) {
  if (m_pending) {
    // A squeeze pressed during an emptying's settling makes the report a squeeze's.
    if (action == UserAction::Squeeze && m_action == UserAction::EmptyCache) {
      // m_before stays as it was, while the clock restarts to give the squeeze its full
      // kSqueezeStartMs to show its mutex.
      m_action = UserAction::Squeeze;
      m_startMs = nowMs;
    }
    return false;
  }
  m_pending = true;
  m_sawSqueeze = false;
  m_action = action;
  m_before = before;
  m_startMs = nowMs;
  return true;
}

bool ActionReporter::Due(std::uint32_t nowMs, bool squeezeRunning) {
  if (!m_pending) return false;
  // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFF00 to 0x00000100 is
  // 0x200, or 512 ms.
  const std::uint32_t elapsed = nowMs - m_startMs;
  if (m_action == UserAction::EmptyCache) return elapsed >= kEmptySettleMs;
  if (squeezeRunning) {
    m_sawSqueeze = true;
    return false;
  }
  return m_sawSqueeze || elapsed >= kSqueezeStartMs;
}

std::wstring ActionReporter::Finish(const MemoryFigures& after) {
  m_pending = false;
  return ActionReportText(m_action, m_before, after);
}
