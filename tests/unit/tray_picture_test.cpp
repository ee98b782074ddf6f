// The tray gauge's picture: what the icon shows of a sample, which decides
// whether the monitor draws a new icon. Samples whose pictures are equal must
// draw the same pixels; a change the user can see must change the picture.
#include <gtest/gtest.h>

#include <string>

#include "tray/gauge_math.h"

namespace {

// Fonts as a measurement could find them: every character `advance` pixels
// wide, reaching `overhang` pixels left of its start, the same in all three
// styles. "small fonts" at seven pixels sets a digit in four: four digits fill
// the sixteen pixels and a fifth starts at the edge.
struct Fonts {
  GaugeFontMetrics metrics[kGaugeTextStyles];
  Fonts(int advance, int overhang) {
    for (GaugeFontMetrics& style : metrics) {
      for (int& a : style.advance) a = advance;
      style.leftOverhang = overhang;
    }
  }
};

const Fonts kFourPixels(4, 0);
const Fonts kThreePixels(3, 0);
const Fonts kOverhanging(4, 1);
const Fonts kUnmeasured(0, 0);  // a font that could not be measured

std::string Shown(const GaugePicture& picture) {
  std::string narrow;
  for (int i = 0; i < picture.length; ++i) narrow += static_cast<char>(picture.text[i]);
  return narrow;
}

TEST(TrayPicture, SamplesDrawAnewOnlyWhenTheIconWouldChange) {
  struct Case {
    const char* what;
    const Fonts& fonts;
    std::int32_t total, before, after;
    bool same;
  };
  const Case cases[] = {
      {"the same sample", kFourPixels, 16384, 12345, 12345, true},
      // Five digits: the fifth starts at the icon's edge and is not seen.
      {"1 MB in the cut fifth digit", kFourPixels, 16384, 12340, 12341, true},
      {"9 MB in the cut fifth digit", kFourPixels, 16384, 12340, 12349, true},
      {"1 MB down in the cut digit", kFourPixels, 24104, 22735, 22734, true},
      {"the fourth digit changes", kFourPixels, 16384, 12349, 12350, false},
      // 13311 * 16 / 16384 = 12.99 -> bar 4; 13312 -> 13, bar 3. Same "1331".
      {"a bar pixel more", kFourPixels, 16384, 13312, 13311, false},
      // 16384 of 65536: bar 12, green; 16383: bar 13, yellow. Same "1638".
      {"green to yellow", kFourPixels, 65536, 16384, 16383, false},
      // Four digits and fewer are all seen.
      {"four digits", kFourPixels, 16384, 1000, 1001, false},
      {"three digits", kFourPixels, 1024, 500, 501, false},
      {"two bold digits", kFourPixels, 1024, 5, 6, false},
      {"three to four digits", kFourPixels, 16384, 999, 1000, false},
      {"two to three digits", kFourPixels, 1024, 99, 100, false},
      // No total: no bar, the number alone decides.
      {"no bar, cut digit", kFourPixels, 0, 20000, 20005, true},
      {"no bar, fourth digit", kFourPixels, 0, 20000, 20010, false},
      // A narrower font shows the fifth digit, and a sixth from x 15.
      {"narrow font, fifth digit", kThreePixels, 16384, 12340, 12341, false},
      {"narrow font, sixth digit", kThreePixels, 0, 123450, 123451, false},
      {"narrow font, cut seventh digit", kThreePixels, 0, 1234560, 1234561, true},
      // A glyph reaching a pixel left of its start puts the fifth digit in.
      {"overhang into the icon", kOverhanging, 16384, 12340, 12341, false},
      // Unmeasured fonts hide nothing: every megabyte is a new picture.
      {"unmeasured font", kUnmeasured, 16384, 12340, 12341, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + std::to_string(c.before) + " -> " + std::to_string(c.after) + " of " +
                 std::to_string(c.total));
    const GaugePicture before = GaugePictureFor(c.before, c.total, c.fonts.metrics);
    const GaugePicture after = GaugePictureFor(c.after, c.total, c.fonts.metrics);
    EXPECT_EQ(before == after, c.same);
    EXPECT_EQ(before != after, !c.same);
  }
}

TEST(TrayPicture, HoldsTheBarColourStyleAndTheCharactersShown) {
  struct Case {
    const Fonts& fonts;
    std::int32_t v, total;
    int bar;
    GaugeRgb colour;
    int style;
    const char* shown;
  };
  const GaugeRgb green{0, 255, 0}, red{255, 0, 0}, none{0, 0, 0};
  const Case cases[] = {
      // 16 - 12345 * 16 / 16384 = 16 - 12: bar 4; the fifth digit cut.
      {kFourPixels, 12345, 16384, 4, green, 0, "1234"},
      {kFourPixels, 1024, 1024, 0, green, 0, "1024"},
      {kFourPixels, 999, 1024, 1, green, 1, "999"},
      // Below 100 the number starts two pixels in: " 0" ends at 10.
      {kFourPixels, 0, 1024, 16, red, 2, " 0"},
      {kFourPixels, 99, 1024, 15, red, 2, "99"},
      {kFourPixels, 500, 0, kNoBar, none, 1, "500"},
      {kThreePixels, 12345, 16384, 4, green, 0, "12345"},
      {kThreePixels, 2147483647, 0, kNoBar, none, 0, "214748"},
      {kUnmeasured, 2147483647, 0, kNoBar, none, 0, "2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + " of " + std::to_string(c.total));
    const GaugePicture picture = GaugePictureFor(c.v, c.total, c.fonts.metrics);
    EXPECT_EQ(picture.bar, c.bar);
    EXPECT_EQ(picture.colour, c.colour);
    EXPECT_EQ(picture.style, c.style);
    EXPECT_EQ(Shown(picture), c.shown);
  }
}

TEST(TrayPicture, VisibleCharactersFollowTheMeasuredWidths) {
  GaugeFontMetrics metrics;
  // A proportional face: '1' three pixels, every other digit five.
  for (int& a : metrics.advance) a = 5;
  metrics.advance[GaugeGlyphIndex(L'1')] = 3;
  struct Case {
    const wchar_t* text;
    int x, overhang, shown;
  };
  const Case cases[] = {
      {L"11111", 0, 0, 5},    // starts 0, 3, 6, 9, 12
      {L"22222", 0, 0, 4},    // 0, 5, 10, 15; the fifth at 20
      {L"2111", 0, 0, 4},     // 0, 5, 8, 11
      {L"23456", 0, 0, 4},
      {L"2222", 2, 0, 3},     // from x 2: 2, 7, 12; the fourth at 17
      {L"2222", 2, 2, 4},     // a glyph two pixels left of its start: 15 shows
      {L"", 0, 0, 0},
      {L"12x22", 0, 0, 5},    // an unknown character takes no room: 0, 3, 8, 8, 13
  };
  for (const Case& c : cases) {
    metrics.leftOverhang = c.overhang;
    const std::wstring text(c.text);
    SCOPED_TRACE(std::string(text.begin(), text.end()) + " from x " + std::to_string(c.x));
    EXPECT_EQ(GaugeVisibleCharacters(c.text, static_cast<int>(text.size()), c.x, metrics), c.shown);
  }
  EXPECT_EQ(GaugeGlyphIndex(L'0'), 0);
  EXPECT_EQ(GaugeGlyphIndex(L'9'), 9);
  EXPECT_EQ(GaugeGlyphIndex(L' '), 10);
  EXPECT_EQ(GaugeGlyphIndex(L'-'), 11);
  EXPECT_EQ(GaugeGlyphIndex(L'x'), -1);
}

}  // namespace
