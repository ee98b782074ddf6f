// The arithmetic of the tray gauge: the bar of used memory in sixteenths, its
// colour, and the text and font of the available-memory number. Portable, so
// that the host tests see it; tray/gauge.cpp draws with it.
#pragma once
#include <cstddef>
#include <cstdint>

// The gauge is one 16 x 16 icon.
constexpr int kGaugeSize = 16;

// The bar is drawn in columns 0 to the bar length, so 0 is one column (no memory
// in use) and 16 all of them. kNoBar (no column) when the total is unknown (0) or
// the available amount exceeds it.
constexpr int kNoBar = -1;
// 16 - (available * 16) / total with the division truncating toward zero, held
// within kNoBar..16 (beyond both ends the picture is the same).
int GaugeBarLength(std::int32_t availableMB, std::int32_t totalMB);

struct GaugeRgb {
  std::uint8_t r, g, b;
  bool operator==(const GaugeRgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Green up to 12, yellow at 13, magenta at 14, red from 15 on.
GaugeRgb GaugeBarColour(int barLength);

// The colour of the number on the white plate.
constexpr GaugeRgb kGaugeTextColour{54, 54, 63};

// How the number is written: its printf format, the character height in pixels
// (a font height of minus this), the weight, and where it starts.
struct GaugeTextStyle {
  const wchar_t* format;
  int characterHeight;
  int weight;
  int x;
};
// Four digits from 1000 on in the lightest, smallest face; three from 100; below
// 100 two bold digits moved in by two pixels.
GaugeTextStyle GaugeTextStyleFor(std::int32_t availableMB);

// The number as the style writes it, into out (capacity in characters, at least
// 12 so that every 32-bit value fits). Returns the text length; numbers of five
// and more digits are written whole and clipped by the icon's edge.
int FormatGaugeText(std::int32_t availableMB, wchar_t* out, std::size_t capacity);
