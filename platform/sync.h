// Named mutexes, threads and time.
#pragma once
#include <cstdint>

#include "platform/handles.h"

namespace platform {

constexpr std::uint32_t kErrAlreadyExists = 183;

// CreateMutexW with default security. *lastError receives GetLastError() as it
// stands right after the call (kErrAlreadyExists when the name existed). Returns
// 0 when no handle was created.
Handle CreateNamedMutex(const wchar_t* name, bool initialOwner, std::uint32_t* lastError);
// The same through the 8-bit call, for names kept as 8-bit text.
Handle CreateNamedMutexA(const char* name, bool initialOwner, std::uint32_t* lastError);

// Whether a mutex of this name exists, found by opening it (never creating it).
// A mutex this process may not open exists all the same.
bool NamedMutexOpens(const wchar_t* name);

// Starts fn(arg) on a new thread with the default stack size; false when no
// thread could be started. The thread's handle is not kept.
bool StartThread(void (*fn)(void*), void* arg);

void Sleep(std::uint32_t milliseconds);
// Milliseconds since the system started (wraps after 49.7 days).
std::uint32_t TickCount();
// The time of day now, as the system keeps it: 100-nanosecond intervals since
// 1 January 1601, UTC (a FILETIME).
std::uint64_t SystemTimeNow();

}  // namespace platform
