/*
 * Reports one event through a source handle that is opened and closed within the call. A source
 * that cannot be opened and a report that fails both give false.
 */
#include "platform/eventlog.h"

#include <windows.h>

namespace platform {

bool WriteEventLog(const wchar_t* source, std::uint16_t type, std::uint32_t messageId, const wchar_t* const* strings,
                   std::uint16_t count) {
  HANDLE log = RegisterEventSourceW(nullptr, source);
  if (!log) return false;
  const BOOL reported =
      ReportEventW(log, type, 0, messageId, nullptr, count, 0, const_cast<const wchar_t**>(strings), nullptr);
  DeregisterEventSource(log);
  return reported != FALSE;
}

}  // namespace platform
