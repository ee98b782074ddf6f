/*
 * Reduces two megabyte amounts to the few values that settle how the icon looks, keeping no state.
 * GaugePictureFor ties the rest together: bar and colour first, then the style, the text in that
 * style and how much of it shows. One amount picks the style, and with it the format, the start
 * column and the metrics entry, so these cannot disagree.
 */
#include "tray/gauge_math.h"

#include <cwchar>

int GaugeBarLength(std::int32_t availableMB, std::int32_t totalMB) {
  if (totalMB <= 0) return kNoBar;
  // 64-bit so that available * 16 cannot overflow; C++ division truncates toward zero.
  std::int64_t bar = kGaugeSize - static_cast<std::int64_t>(availableMB) * kGaugeSize / totalMB;
  // With 300 MB of 1000 available, 4800 / 1000 gives 4 and the bar is 12. A negative available
  // amount lands above 16.
  if (bar < kNoBar) return kNoBar;
  if (bar > kGaugeSize) return kGaugeSize;
  return static_cast<int>(bar);
}

GaugeRgb GaugeBarColour(int barLength) {
  // kNoBar would come out green here, so callers test for it first.
  if (barLength <= 12) return {0, 255, 0};
  if (barLength == 13) return {255, 255, 0};
  if (barLength == 14) return {255, 0, 255};
  return {255, 0, 0};
}

GaugeTextStyle GaugeTextStyleFor(std::int32_t availableMB) {
  if (availableMB >= 1000) return {L"%4d", 7, 400, 0, 0};
  if (availableMB >= 100) return {L"%3d", 8, 400, 0, 1};
  return {L"%2d", 9, 700, 2, 2};
}

int FormatGaugeText(std::int32_t availableMB, wchar_t* out, std::size_t capacity) {
  if (capacity == 0) return 0;
  int written = std::swprintf(out, capacity, GaugeTextStyleFor(availableMB).format, static_cast<int>(availableMB));
  // swprintf gives a negative count when the text does not fit, not the length needed.
  if (written < 0) {
    out[0] = L'\0';
    return 0;
  }
  return written;
}

int GaugeGlyphIndex(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c == L' ') return 10;
  if (c == L'-') return 11;
  return -1;
}

int GaugeVisibleCharacters(const wchar_t* text, int length, int x, const GaugeFontMetrics& metrics) {
  // 64-bit: measured advances are small, but nothing here relies on it.
  std::int64_t start = static_cast<std::int64_t>(x) - metrics.leftOverhang;
  for (int i = 0; i < length; ++i) {
    // With advances of 5 from x 0, 12345 starts its digits at 0, 5, 10, 15 and 20: four count.
    if (start >= kGaugeSize) return i;
    const int glyph = GaugeGlyphIndex(text[i]);
    if (glyph >= 0) start += metrics.advance[glyph];
  }
  return length;
}

bool GaugePicture::operator==(const GaugePicture& o) const {
  return bar == o.bar && colour == o.colour && style == o.style && length == o.length &&
         std::wmemcmp(text, o.text, kGaugeTextCapacity) == 0;
}

GaugePicture GaugePictureFor(std::int32_t availableMB, std::int32_t totalMB,
                             const GaugeFontMetrics (&metrics)[kGaugeTextStyles]) {
  GaugePicture picture;
  picture.bar = GaugeBarLength(availableMB, totalMB);
  if (picture.bar != kNoBar) picture.colour = GaugeBarColour(picture.bar);
  const GaugeTextStyle style = GaugeTextStyleFor(availableMB);
  picture.style = style.index;
  wchar_t text[kGaugeTextCapacity];
  const int length = FormatGaugeText(availableMB, text, kGaugeTextCapacity);
  picture.length = GaugeVisibleCharacters(text, length, style.x, metrics[style.index]);
  // The zeros left behind matter, because operator== compares the whole buffer.
  std::wmemcpy(picture.text, text, static_cast<std::size_t>(picture.length));
  return picture;
}
