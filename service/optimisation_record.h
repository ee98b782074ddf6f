// What one squeeze the service asked for did to the memory: the amount asked,
// the available memory at the request and once the squeeze had ended. The
// service's tick notes each request and, at later ticks, completes it as soon
// as no squeeze runs any more; finding that out costs one mutex open per tick
// while a request waits, and never blocks the tick. The event log reports each
// completed record; the last ones stay for whoever shows them, and the newest
// is stored for the control panel (service/last_optimisation.h).
#pragma once
#include <cstddef>
#include <cstdint>

class CMemStatus;

struct OptimisationRecord {
  enum class Kind : std::uint8_t {
    AutoOptimisation,  // the graded squeeze at the long interval
    RamRelief,         // Memory Furlex Plus: the squeeze when memory stays short
  };
  Kind kind = Kind::AutoOptimisation;
  std::uint32_t askedMB = 0;  // as the squeeze takes it: held to its largest
  std::uint32_t floorMB = 0;  // RAM relief: the floor it keeps available
  std::uint32_t availBeforeMB = 0;
  std::uint32_t loadBefore = 0;  // percent
  std::uint32_t availAfterMB = 0;
  std::uint32_t loadAfter = 0;
  std::uint32_t requestedMs = 0;  // system tick counts
  std::uint32_t endedMs = 0;
};

class OptimisationTracker {
 public:
  // Called with each completed record (on the requesting thread).
  using Completed = void (*)(const OptimisationRecord& record, void* context);

  explicit OptimisationTracker(Completed completed = nullptr, void* context = nullptr)
      : m_completed(completed), m_context(context) {}

  // At the request: the amount asked (before the squeeze's own cap) and the
  // memory as the requester measured it.
  void Requested(OptimisationRecord::Kind kind, std::uint32_t askedMB, std::uint32_t floorMB,
                 const CMemStatus& before);

  // Once a tick, on the thread that requests: when requests wait and no squeeze
  // runs any more, takes a snapshot of the memory, completes every waiting
  // request with it and hands each on (oldest first). Returns how many were
  // completed.
  std::size_t Poll();

  std::size_t Waiting() const { return m_waiting; }
  // The last completed record of a kind; false while there is none.
  bool Last(OptimisationRecord::Kind kind, OptimisationRecord* out) const;

  // Requests waiting at once for the end of a squeeze; one more completes the
  // oldest at once (the squeezes run one at a time, so that takes a busy
  // machine indeed).
  static constexpr std::size_t kMaxWaiting = 4;

 private:
  void Complete(std::size_t count);

  Completed m_completed;
  void* m_context;

  OptimisationRecord m_waitingRecords[kMaxWaiting];
  std::size_t m_waiting = 0;
  OptimisationRecord m_last[2];
  bool m_haveLast[2] = {false, false};
};
