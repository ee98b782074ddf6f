#include "panel/pages/last_optimisation_line.h"

#include <cstdint>

#include "memengine/action_report.h"

namespace {

std::wstring TwoDigits(unsigned value) {
  const wchar_t digits[] = {static_cast<wchar_t>(L'0' + value / 10 % 10), static_cast<wchar_t>(L'0' + value % 10), 0};
  return digits;
}

std::wstring Size(std::uint32_t megabytes) { return ReportSizeText(std::uint64_t{megabytes} << 20); }

}  // namespace

std::wstring ClockText(unsigned hour, unsigned minute) { return TwoDigits(hour) + L":" + TwoDigits(minute); }

std::wstring LastOptimisationLine(const StoredOptimisation& record, const std::wstring& when) {
  // An automatic optimisation and a RAM relief read alike: both are the
  // service's own, and the line must fit beside the service's button.
  const std::wstring line = L"Last automatic optimisation: " + when;
  if (record.availAfterMB >= record.availBeforeMB)
    return line + L", freed " + Size(record.availAfterMB - record.availBeforeMB);
  return line + L", freed nothing (" + Size(record.availBeforeMB - record.availAfterMB) + L" less)";
}
