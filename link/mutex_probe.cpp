/*
 * Answers whether a named mutex exists, either by creating it for a moment and reading the error
 * or by merely opening it.
 */
#include "link/mutex_probe.h"

#include <cstdint>

#include "link/names.h"
#include "platform/sync.h"

bool MutexExists(const char* name) {
  std::uint32_t error = 0;
  const platform::OwnedHandle probe(platform::CreateNamedMutexA(name, true, &error));
  // Any non-zero error counts as existing, whatever its cause.
  return error != 0;
}

bool SqueezeRunning() { return platform::NamedMutexOpens(kSqueezeMutexName); }

bool MutexExists(const wchar_t* name) {
  std::uint32_t error = 0;
  const platform::OwnedHandle probe(platform::CreateNamedMutex(name, true, &error));
  return error != 0;
}
