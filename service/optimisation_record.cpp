/*
 * Keeps squeeze requests in a small array, oldest first, until no squeeze runs, then fills them in
 * from one memory reading. A request brings the figures from before; Poll decides when the wait is
 * over, and Complete adds the figures from after, hands each record on and stores the newest.
 * Nothing here is locked, so requests and polls must come from one thread.
 */
#include "service/optimisation_record.h"

#include "memengine/mem_status.h"
#include "link/mutex_probe.h"
#include "memengine/squeeze_ram.h"
#include "platform/sync.h"
#include "service/last_optimisation.h"

namespace {

std::uint32_t AvailableMB(const CMemStatus& memory) { return static_cast<std::uint32_t>(memory.AvailBytes >> 20); }

}  // namespace

void OptimisationTracker::Requested(OptimisationRecord::Kind kind, std::uint32_t askedMB, std::uint32_t floorMB,
                                    const CMemStatus& before) {
  // Frees a slot for the append below, which would otherwise write past the array. The figures
  // from after may then be read while a squeeze still runs.
  if (m_waiting == kMaxWaiting) Complete(1);
  OptimisationRecord& record = m_waitingRecords[m_waiting++];
  record = OptimisationRecord{};
  record.kind = kind;
  record.askedMB = CSqueezeRam::CapSqueezeMB(askedMB);
  record.floorMB = floorMB;
  record.availBeforeMB = AvailableMB(before);
  record.loadBefore = before.MemoryLoad;
  record.requestedMs = platform::TickCount();
}

std::size_t OptimisationTracker::Poll() {
  if (m_waiting == 0 || SqueezeRunning()) return 0;
  const std::size_t count = m_waiting;
  Complete(count);
  return count;
}

void OptimisationTracker::Complete(std::size_t count) {
  CMemStatus after;
  after.Refresh();
  const std::uint32_t now = platform::TickCount();
  for (std::size_t i = 0; i < count; ++i) {
    OptimisationRecord& record = m_waitingRecords[i];
    record.availAfterMB = AvailableMB(after);
    record.loadAfter = after.MemoryLoad;
    record.endedMs = now;
    const std::size_t kind = static_cast<std::size_t>(record.kind);
    // Kept before the callback, so that Last already returns this record there. The callback must
    // not call Requested or Poll: m_waiting still counts the whole batch.
    m_last[kind] = record;
    m_haveLast[kind] = true;
    if (m_completed) m_completed(record, m_context);
  }
  // The status page shows the newest; one write for the whole batch.
  if (count > 0) {
    const OptimisationRecord& newest = m_waitingRecords[count - 1];
    StoredOptimisation stored;
    stored.kind = newest.kind;
    stored.endedAt = platform::SystemTimeNow();
    stored.availBeforeMB = newest.availBeforeMB;
    stored.availAfterMB = newest.availAfterMB;
    StoreLastOptimisation(stored);
  }
  // With four waiting and count 1, entries 1 to 3 move to 0 to 2 and m_waiting becomes 3.
  for (std::size_t i = count; i < m_waiting; ++i) m_waitingRecords[i - count] = m_waitingRecords[i];
  m_waiting -= count;
}

bool OptimisationTracker::Last(OptimisationRecord::Kind kind, OptimisationRecord* out) const {
  const std::size_t index = static_cast<std::size_t>(kind);
  if (!m_haveLast[index]) return false;
  *out = m_last[index];
  return true;
}
