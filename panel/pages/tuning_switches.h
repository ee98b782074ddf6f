// The five Windows tuning switches: well-known memory and file-system values
// under HKEY_LOCAL_MACHINE that the Windows tuning page reads once, shows as
// check boxes and flips one click at a time. Portable: the registry is reached
// through CRegistry, so the host tests run it on the simulated machine.
#pragma once
#include <cstdint>

class CRegistry;

// The boxes, by their control ids.
enum class TuningBox : int {
  LargeSystemCache = 1038,
  DisablePagingExecutive = 1039,
  NtfsDisableLastAccessUpdate = 1040,
  WorkerThreads = 1042,
  NtfsDisable8dot3NameCreation = 1043,
};

constexpr TuningBox kTuningBoxes[] = {TuningBox::LargeSystemCache, TuningBox::DisablePagingExecutive,
                                      TuningBox::NtfsDisableLastAccessUpdate, TuningBox::WorkerThreads,
                                      TuningBox::NtfsDisable8dot3NameCreation};

extern const wchar_t kMemoryManagementKey[];  // SYSTEM\CurrentControlSet\Control\Session Manager\Memory Management
extern const wchar_t kFileSystemKey[];        // SYSTEM\CurrentControlSet\Control\FileSystem
extern const wchar_t kExecutiveKey[];         // SYSTEM\CurrentControlSet\Control\Session Manager\Executive

// A box's sub-key and its value(s) in the order they are written; the worker
// threads box has two (the critical value first), the others one.
struct TuningSwitchValues {
  const wchar_t* subKey;
  const wchar_t* names[2];
  int count;
};
TuningSwitchValues TuningSwitchFor(TuningBox box);

// Whether a remembered value shows its box checked: any non-zero value.
bool SwitchShowsChecked(std::uint32_t value);
// Whether the two thread values show the worker threads box checked: both 4 or more.
bool ThreadsShowChecked(std::uint32_t critical, std::uint32_t delayed);
// The value a click writes: 1 over a remembered 0, 0 over anything else.
std::uint32_t SwitchValueAfterClick(std::uint32_t remembered);
// The value a click writes to both thread values: 4 when the box was clear, 0 when checked.
std::uint32_t ThreadsValueAfterClick(bool threadsFlag);

// The page's state: the six values as read once, and the threads flag.
class CTuningSwitches {
 public:
  // Reads the six values through the registry object, one sub-key at a time
  // (opened, created when missing and allowed, read, closed). A missing value,
  // or one of another type or size, reads as 0.
  void Load(CRegistry& registry);

  bool Checked(TuningBox box) const;
  // Flips the box from its remembered state, writes the new value(s) (the
  // write's result is not checked) and returns whether the box is now checked.
  bool Click(TuningBox box, CRegistry& registry);

  // The remembered value of a registry value name (0 for a name not kept here).
  std::uint32_t Remembered(const wchar_t* name) const;
  bool ThreadsFlag() const { return m_threads; }

  static constexpr int kValueCount = 6;

 private:
  // The slot of a value name among the six, or -1.
  static int Slot(const wchar_t* name);

  std::uint32_t m_values[kValueCount] = {};
  bool m_threads = false;
};
