#include "tray/gauge_math.h"

#include <cwchar>

int GaugeBarLength(std::int32_t availableMB, std::int32_t totalMB) {
  if (totalMB <= 0) return kNoBar;
  // 64-bit so that available * 16 cannot overflow; C++ division truncates toward zero.
  std::int64_t bar = kGaugeSize - static_cast<std::int64_t>(availableMB) * kGaugeSize / totalMB;
  if (bar < kNoBar) return kNoBar;
  if (bar > kGaugeSize) return kGaugeSize;
  return static_cast<int>(bar);
}

GaugeRgb GaugeBarColour(int barLength) {
  if (barLength <= 12) return {0, 255, 0};
  if (barLength == 13) return {255, 255, 0};
  if (barLength == 14) return {255, 0, 255};
  return {255, 0, 0};
}

GaugeTextStyle GaugeTextStyleFor(std::int32_t availableMB) {
  if (availableMB >= 1000) return {L"%4d", 7, 400, 0};
  if (availableMB >= 100) return {L"%3d", 8, 400, 0};
  return {L"%2d", 9, 700, 2};
}

int FormatGaugeText(std::int32_t availableMB, wchar_t* out, std::size_t capacity) {
  if (capacity == 0) return 0;
  int written = std::swprintf(out, capacity, GaugeTextStyleFor(availableMB).format, static_cast<int>(availableMB));
  if (written < 0) {
    out[0] = L'\0';
    return 0;
  }
  return written;
}
