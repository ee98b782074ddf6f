// The Application event log: the service's reports, under its event source.
// The texts live in the source's message file (twsrv.exe's message table); a
// report carries the message's number and its insertion strings.
#pragma once
#include <cstdint>

namespace platform {

// Event types, with the system's numbers.
constexpr std::uint16_t kEventError = 0x0001;
constexpr std::uint16_t kEventWarning = 0x0002;
constexpr std::uint16_t kEventInformation = 0x0004;

// Reports one event of `source` (RegisterEventSourceW, ReportEventW,
// DeregisterEventSource): false when the source cannot be opened or the report
// is refused; nothing is retried and nothing else changes.
bool WriteEventLog(const wchar_t* source, std::uint16_t type, std::uint32_t messageId, const wchar_t* const* strings,
                   std::uint16_t count);

}  // namespace platform
