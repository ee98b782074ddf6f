// The last automatic optimisation or RAM relief the service completed, kept
// under the settings key (HKLM\SOFTWARE\Quenvolt\Tidewarden, value
// "LastOptimisation") for the control panel's memory status page. The service
// (LocalSystem) writes it once per completed record; the control panel only
// reads it, which every user may. The value is one REG_SZ, so that a reader
// never sees half of one record and half of the next:
//   1;auto;<end>;<available before, MB>;<available after, MB>
// with "relief" in place of "auto" for a RAM relief and <end> the system time
// at the end as a FILETIME count (100 ns since 1601, UTC) in decimal.
#pragma once
#include <cstdint>
#include <string>

#include "service/optimisation_record.h"

extern const wchar_t kLastOptimisationValueName[];  // L"LastOptimisation"

struct StoredOptimisation {
  OptimisationRecord::Kind kind = OptimisationRecord::Kind::AutoOptimisation;
  std::uint64_t endedAt = 0;  // FILETIME count, UTC
  std::uint32_t availBeforeMB = 0;
  std::uint32_t availAfterMB = 0;

  bool operator==(const StoredOptimisation& other) const {
    return kind == other.kind && endedAt == other.endedAt && availBeforeMB == other.availBeforeMB &&
           availAfterMB == other.availAfterMB;
  }
  bool operator!=(const StoredOptimisation& other) const { return !(*this == other); }
};

// The value's text for a record, and the record in a text: false (out
// untouched) for anything but a well-formed text of this format.
std::wstring StoredOptimisationText(const StoredOptimisation& record);
bool ParseStoredOptimisation(const std::wstring& text, StoredOptimisation* out);

// Writes the record; false when the settings key cannot be written (the record
// is then lost: the next one tries again).
bool StoreLastOptimisation(const StoredOptimisation& record);
// Reads the stored record with query rights only. False (out untouched) when
// there is none, or the value is of another type, too long or garbled.
bool ReadLastOptimisation(StoredOptimisation* out);
