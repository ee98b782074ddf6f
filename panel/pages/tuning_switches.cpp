/*
 * Keeps the state of five tuning check boxes that stand for six registry values under three
 * machine-wide keys. Load reads the values into memory, Checked answers from that memory, and
 * Click works out the new value from it, remembers it and writes it to the registry. Load
 * therefore has to come before the other two. Four boxes own one value each; the worker threads
 * box owns two and has a flag of its own.
 */
#include "panel/pages/tuning_switches.h"

#include <cwchar>
#include <initializer_list>

#include "platform/registry.h"
#include "settings/registry.h"

const wchar_t kMemoryManagementKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
const wchar_t kFileSystemKey[] = L"SYSTEM\\CurrentControlSet\\Control\\FileSystem";
const wchar_t kExecutiveKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Executive";

namespace {

const wchar_t kLargeSystemCache[] = L"LargeSystemCache";
const wchar_t kDisablePagingExecutive[] = L"DisablePagingExecutive";
const wchar_t kNtfsDisableLastAccessUpdate[] = L"NtfsDisableLastAccessUpdate";
const wchar_t kNtfsDisable8dot3NameCreation[] = L"NtfsDisable8dot3NameCreation";
const wchar_t kAdditionalCriticalWorkerThreads[] = L"AdditionalCriticalWorkerThreads";
const wchar_t kAdditionalDelayedWorkerThreads[] = L"AdditionalDelayedWorkerThreads";

// The six values in the order the page reads them, with their sub-keys.
const wchar_t* const kValueNames[CTuningSwitches::kValueCount] = {
    kLargeSystemCache,           kDisablePagingExecutive,          kNtfsDisableLastAccessUpdate,
    kNtfsDisable8dot3NameCreation, kAdditionalCriticalWorkerThreads, kAdditionalDelayedWorkerThreads};
// Entry i is the sub-key of name i above. Use the key arrays themselves here: an equal string
// written out again would have another address, and Load would pass over its value.
const wchar_t* const kValueKeys[CTuningSwitches::kValueCount] = {
    kMemoryManagementKey, kMemoryManagementKey, kFileSystemKey, kFileSystemKey, kExecutiveKey, kExecutiveKey};

constexpr std::uint32_t kThreadsWhenChecked = 4;

}  // namespace

TuningSwitchValues TuningSwitchFor(TuningBox box) {
  switch (box) {
    case TuningBox::LargeSystemCache:
      return {kMemoryManagementKey, {kLargeSystemCache, nullptr}, 1};
    case TuningBox::DisablePagingExecutive:
      return {kMemoryManagementKey, {kDisablePagingExecutive, nullptr}, 1};
    case TuningBox::NtfsDisableLastAccessUpdate:
      return {kFileSystemKey, {kNtfsDisableLastAccessUpdate, nullptr}, 1};
    case TuningBox::WorkerThreads:
      return {kExecutiveKey, {kAdditionalCriticalWorkerThreads, kAdditionalDelayedWorkerThreads}, 2};
    case TuningBox::NtfsDisable8dot3NameCreation:
      return {kFileSystemKey, {kNtfsDisable8dot3NameCreation, nullptr}, 1};
  }
  // Reached only by a number outside the enumeration; the null sub-key tells Click to do nothing.
  return {nullptr, {nullptr, nullptr}, 0};
}

bool SwitchShowsChecked(std::uint32_t value) { return value != 0; }

bool ThreadsShowChecked(std::uint32_t critical, std::uint32_t delayed) {
  // Both counts must reach four: 4 and 2 show unchecked, 6 and 8 show checked.
  return critical >= kThreadsWhenChecked && delayed >= kThreadsWhenChecked;
}

// Any value but zero counts as on, so a stored 3 becomes 0 with one click and 1, not 3, with the
// next.
std::uint32_t SwitchValueAfterClick(std::uint32_t remembered) { return remembered == 0 ? 1 : 0; }

std::uint32_t ThreadsValueAfterClick(bool threadsFlag) { return threadsFlag ? 0 : kThreadsWhenChecked; }

void CTuningSwitches::Load(CRegistry& registry) {
  // Sub-key by sub-key, in the order of the value names (the sub-key table
  // holds the very same arrays, so the pointers compare).
  for (const wchar_t* subKey : {kMemoryManagementKey, kFileSystemKey, kExecutiveKey}) {
    registry.Open(platform::kHiveLocalMachine, subKey);
    for (int i = 0; i < kValueCount; ++i)
      if (kValueKeys[i] == subKey) registry.ReadDword(kValueNames[i], m_values[i]);
    registry.Close();
  }
  // Runs after all three keys are read, because the flag depends on both thread values.
  m_threads = ThreadsShowChecked(Remembered(kAdditionalCriticalWorkerThreads),
                                 Remembered(kAdditionalDelayedWorkerThreads));
}

int CTuningSwitches::Slot(const wchar_t* name) {
  for (int i = 0; i < kValueCount; ++i)
    if (name && std::wcscmp(kValueNames[i], name) == 0) return i;
  return -1;
}

std::uint32_t CTuningSwitches::Remembered(const wchar_t* name) const {
  const int slot = Slot(name);
  // An unknown or null name reads as zero, which shows as unchecked.
  return slot < 0 ? 0 : m_values[slot];
}

bool CTuningSwitches::Checked(TuningBox box) const {
  if (box == TuningBox::WorkerThreads) return m_threads;
  return SwitchShowsChecked(Remembered(TuningSwitchFor(box).names[0]));
}

bool CTuningSwitches::Click(TuningBox box, CRegistry& registry) {
  const TuningSwitchValues values = TuningSwitchFor(box);
  if (!values.subKey) return false;
  std::uint32_t written = 0;
  if (box == TuningBox::WorkerThreads) {
    written = ThreadsValueAfterClick(m_threads);
    // Flipping the flag agrees with the value just chosen: 4 for both names shows checked, 0
    // unchecked.
    m_threads = !m_threads;
  } else {
    written = SwitchValueAfterClick(Remembered(values.names[0]));
  }
  // The count keeps the loop away from the null second name. Slot's result is used as an index
  // unchecked, so every name that TuningSwitchFor gives must also stand in kValueNames.
  for (int i = 0; i < values.count; ++i) m_values[Slot(values.names[i])] = written;

  registry.Open(platform::kHiveLocalMachine, values.subKey);
  for (int i = 0; i < values.count; ++i) registry.WriteDword(values.names[i], written);
  registry.Close();
  // The result is the box's new state: true when the click switched it on.
  return written != 0;
}
