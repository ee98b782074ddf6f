/*
 * Covers handles, named mutexes, threads and clocks with direct Win32 calls. Handles travel as
 * Handle numbers, where 0 means none, and the leading :: picks the system's function over the
 * namesake in this namespace.
 */
#include "platform/sync.h"

#include <windows.h>

namespace platform {

void CloseHandle(Handle handle) {
  if (handle) ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

Handle CreateNamedMutex(const wchar_t* name, bool initialOwner, std::uint32_t* lastError) {
  // The error is read straight after the call even on success, where ERROR_ALREADY_EXISTS tells
  // that the mutex was there before.
  HANDLE mutex = CreateMutexW(nullptr, initialOwner ? TRUE : FALSE, name);
  *lastError = GetLastError();
  return reinterpret_cast<Handle>(mutex);
}

bool NamedMutexOpens(const wchar_t* name) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
  if (mutex) {
    ::CloseHandle(mutex);
    return true;
  }
  // Access denied still proves that the mutex exists.
  return GetLastError() == ERROR_ACCESS_DENIED;
}

Handle CreateNamedMutexA(const char* name, bool initialOwner, std::uint32_t* lastError) {
  HANDLE mutex = CreateMutexA(nullptr, initialOwner ? TRUE : FALSE, name);
  *lastError = GetLastError();
  return reinterpret_cast<Handle>(mutex);
}

namespace {
struct ThreadStart {
  void (*fn)(void*);
  void* arg;
};

DWORD WINAPI ThreadMain(LPVOID parameter) {
  // Copied to the stack so that the heap block is freed before fn runs, however long it takes.
  ThreadStart start = *static_cast<ThreadStart*>(parameter);
  HeapFree(GetProcessHeap(), 0, parameter);
  start.fn(start.arg);
  return 0;
}
}  // namespace

bool StartThread(void (*fn)(void*), void* arg) {
  auto* start = static_cast<ThreadStart*>(HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadStart)));
  if (!start) return false;
  start->fn = fn;
  start->arg = arg;
  HANDLE thread = CreateThread(nullptr, 0, ThreadMain, start, 0, nullptr);
  if (!thread) {
    // No thread took over the block, so it is freed here.
    HeapFree(GetProcessHeap(), 0, start);
    return false;
  }
  ::CloseHandle(thread);
  return true;
}

void Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

// Wraps to 0 after about 49.7 days.
std::uint32_t TickCount() { return GetTickCount(); }

std::uint64_t SystemTimeNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // Counts 100-nanosecond steps since 1601, UTC.
  return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace platform
