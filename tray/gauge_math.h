// The arithmetic of the tray gauge: the bar of used memory in sixteenths, its
// colour, the text and font of the available-memory number, and the picture
// they make, which decides when the icon must be drawn anew. Portable, so that
// the host tests see it; tray/gauge.cpp draws and measures fonts with it.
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
// (a font height of minus this), the weight, where it starts, and which of the
// kGaugeTextStyles styles it is (0 from 1000 on, 1 from 100, 2 below).
constexpr int kGaugeTextStyles = 3;
struct GaugeTextStyle {
  const wchar_t* format;
  int characterHeight;
  int weight;
  int x;
  int index;
};
// Four digits from 1000 on in the lightest, smallest face; three from 100; below
// 100 two bold digits moved in by two pixels.
GaugeTextStyle GaugeTextStyleFor(std::int32_t availableMB);

// The number as the style writes it, into out (capacity in characters, at least
// 12 so that every 32-bit value fits). Returns the text length; numbers of five
// and more digits are written whole and clipped by the icon's edge.
int FormatGaugeText(std::int32_t availableMB, wchar_t* out, std::size_t capacity);

// The characters a number can be written with: '0' to '9' (indexes 0-9), the
// blank that pads it on the left (10) and the minus sign (11).
constexpr int kGaugeGlyphs = 12;
// The index of c among them, or -1.
int GaugeGlyphIndex(wchar_t c);

// How the font of one text style sets those characters, measured at run time
// from the font the gauge is drawn with: the advance of each in pixels, and how
// far any of them reaches left of its start. The zero default treats every
// character as taking no room, so that all of them count as shown.
struct GaugeFontMetrics {
  int advance[kGaugeGlyphs] = {};
  int leftOverhang = 0;
};

// How many of the first length characters of text, written from x, show in
// the icon: a character shows when it starts (less the overhang) left of the
// icon's right edge, even if the edge cuts it. A character the metrics do not
// cover is taken to take no room, so that it hides nothing after it.
int GaugeVisibleCharacters(const wchar_t* text, int length, int x, const GaugeFontMetrics& metrics);

// Everything the gauge's pixels depend on besides the fixed art: the bar, its
// colour, the text style and the characters of the number the icon shows. Two
// samples with equal pictures draw identical icons, so the monitor draws only
// when the picture changes.
constexpr int kGaugeTextCapacity = 16;
struct GaugePicture {
  int bar = kNoBar;
  GaugeRgb colour{0, 0, 0};  // black without a bar
  int style = 0;
  int length = 0;  // characters shown
  wchar_t text[kGaugeTextCapacity] = {};  // those characters, zeros after them

  bool operator==(const GaugePicture& o) const;
  bool operator!=(const GaugePicture& o) const { return !(*this == o); }
};

// The picture for availableMB of totalMB, with the metrics of each text style.
GaugePicture GaugePictureFor(std::int32_t availableMB, std::int32_t totalMB,
                             const GaugeFontMetrics (&metrics)[kGaugeTextStyles]);
