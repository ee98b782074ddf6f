// The arithmetic behind the control panel's skin: layout placement, colours,
// strip frames, the bar gauge, the line chart and the size text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "panel/controls/chart_math.h"
#include "panel/controls/prog_geometry.h"
#include "panel/controls/skin_colour.h"
#include "panel/controls/strip_frame.h"
#include "panel/dialog_template.h"
#include "panel/layout.h"
#include "memengine/size_text.h"

namespace {

// An extended dialog template as the resource compiler lays it out: little-
// endian words, strings of wide characters, each control on a four-byte
// boundary from the start.
class TemplateBytes {
 public:
  TemplateBytes& Word(std::uint32_t w) {
    bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
    return *this;
  }
  TemplateBytes& DWord(std::uint32_t d) { return Word(d & 0xFFFF).Word(d >> 16); }
  TemplateBytes& Text(const char* text) {
    for (; *text; ++text) Word(static_cast<unsigned char>(*text));
    return Word(0);
  }
  TemplateBytes& Align() {
    while (bytes.size() % 4) bytes.push_back(0);
    return *this;
  }
  // The dialog's header: DS_SETFONT when face is given.
  TemplateBytes& Header(int count, const char* face) {
    Word(1).Word(0xFFFF).DWord(0).DWord(0).DWord(face ? 0x40 : 0).Word(count);
    Word(0).Word(0).Word(0).Word(0);  // the dialog's own place: ignored
    Word(0).Word(0).Text("Page");     // no menu, the standard class, a title
    if (face) Word(8).Word(400).Word(0).Text(face);
    return *this;
  }
  TemplateBytes& Item(int id, int x, int y, int w, int h) {
    Align().DWord(0).DWord(0).DWord(0x50000000);
    return Word(x).Word(y).Word(w).Word(h).DWord(static_cast<std::uint32_t>(id));
  }
  std::vector<std::uint8_t> bytes;
};

TEST(DialogTemplate, ReadsEveryControlsPlaceAsWritten) {
  TemplateBytes t;
  t.Header(4, "Tahoma");
  // a button by class number with a text and two bytes of creation data
  t.Item(1072, 125, 323, 290, 11).Word(0xFFFF).Word(0x80).Text("Auto").Word(2).Word(0xABCD);
  // a class by name, a text by number
  t.Item(1020, 115, 95, 142, 12).Text("msctls_trackbar32").Word(0xFFFF).Word(7).Word(0);
  // a static without id (-1) and no text; a picture button without a size
  t.Item(-1, 13, 12, 53, 8).Word(0xFFFF).Word(0x82).Word(0).Word(0);
  t.Item(1110, 0, 0, 0, 0).Word(0xFFFF).Word(0x80).Text("Help").Word(0);
  std::vector<TemplateItem> items;
  ASSERT_TRUE(ReadTemplateItems(t.bytes.data(), t.bytes.size(), items));
  const std::vector<TemplateItem> expected = {
      {1072, 125, 323, 290, 11}, {1020, 115, 95, 142, 12}, {-1, 13, 12, 53, 8}, {1110, 0, 0, 0, 0}};
  EXPECT_EQ(items, expected);

  // Without a font the header ends at the title.
  TemplateBytes plain;
  plain.Header(1, nullptr).Item(5, 1, 2, 3, 4).Word(0).Word(0).Word(0);
  ASSERT_TRUE(ReadTemplateItems(plain.bytes.data(), plain.bytes.size(), items));
  EXPECT_EQ(items, (std::vector<TemplateItem>{{5, 1, 2, 3, 4}}));
}

TEST(DialogTemplate, RefusesShortAndOldTemplatesLeavingItemsAlone) {
  TemplateBytes t;
  t.Header(2, "Tahoma").Item(1, 1, 2, 3, 4).Word(0).Word(0).Word(0).Item(2, 5, 6, 7, 8).Word(0).Word(0).Word(0);
  const std::vector<TemplateItem> before = {{9, 9, 9, 9, 9}};
  std::vector<TemplateItem> items = before;
  // cut anywhere before the last control's end
  for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{26}, t.bytes.size() - 1}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(ReadTemplateItems(t.bytes.data(), size, items));
    EXPECT_EQ(items, before);
  }
  EXPECT_FALSE(ReadTemplateItems(nullptr, 100, items));
  // a classic (not extended) template: style first, no signature
  TemplateBytes old;
  old.DWord(0x50000000).DWord(0).Word(0).Word(0).Word(0).Word(10).Word(10).Word(0).Word(0).Word(0);
  EXPECT_FALSE(ReadTemplateItems(old.bytes.data(), old.bytes.size(), items));
  EXPECT_EQ(items, before);
  EXPECT_TRUE(ReadTemplateItems(t.bytes.data(), t.bytes.size(), items));
  EXPECT_EQ(items.size(), 2u);
}

TEST(LayoutPlacement, EachProductRoundsUp) {
  struct Case {
    double x, y, w, h;
    PixelRect expected;
  };
  const std::vector<Case> cases = {
      {125, 323, 290, 11, {188, 525, 436, 18}},  // the auto-close check box
      {0, 0, 0, 0, {0, 0, 0, 0}},
      {1, 1, 1, 1, {2, 2, 2, 2}},
      {70, 40, 290, 10, {106, 65, 436, 17}},
      {63, 105, 299, 54, {95, 171, 449, 88}},    // the history chart
      {14, 168, 70, 9, {22, 273, 106, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
    const PixelRect r = LayoutPlacement(c.x, c.y, c.w, c.h);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

TEST(SkinColour, LightenAndDarkenPerChannel) {
  struct Case {
    Colour in, lighter, darker;
  };
  const std::vector<Case> cases = {
      {MakeColour(230, 100, 20), MakeColour(230, 151, 71), MakeColour(179, 49, 20)},
      {MakeColour(204, 205, 50), MakeColour(255, 205, 101), MakeColour(153, 154, 50)},  // 204+51 = 255 still rises
      {MakeColour(0, 51, 255), MakeColour(51, 102, 255), MakeColour(0, 0, 204)},
      {MakeColour(240, 240, 240), MakeColour(240, 240, 240), MakeColour(189, 189, 189)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.in);
    EXPECT_EQ(Lighten(c.in), c.lighter);
    EXPECT_EQ(Darken(c.in), c.darker);
  }
}

TEST(SkinColour, SliderColoursFromSystemColours) {
  SliderSystemColours system{};
  system.buttonFace = MakeColour(240, 240, 240);
  system.window = MakeColour(255, 255, 255);
  system.highlight = MakeColour(0, 120, 215);
  system.buttonShadow = MakeColour(160, 160, 160);
  system.darkShadow = MakeColour(105, 105, 105);
  system.buttonHighlight = MakeColour(255, 255, 255);
  const SliderColours c = DeriveSliderColours(system);
  EXPECT_EQ(c.face, MakeColour(240, 240, 240));
  EXPECT_EQ(c.light1, MakeColour(240, 240, 240));
  EXPECT_EQ(c.light2, MakeColour(240, 240, 240));
  EXPECT_EQ(c.dark1, MakeColour(189, 189, 189));
  EXPECT_EQ(c.dark2, MakeColour(138, 138, 138));
  // 160 + (105 - 160) >> 1 = 160 - 28 (the shift rounds towards minus infinity)
  EXPECT_EQ(c.shadowBlend, MakeColour(132, 132, 132));
  EXPECT_EQ(c.faceBlend, MakeColour(200, 200, 200));
  EXPECT_EQ(c.channel, system.window);
  EXPECT_EQ(c.selection, system.highlight);
  EXPECT_EQ(c.edgeHighlight, system.buttonHighlight);

  // A classic grey face can be raised: light 1 and light 2 differ from it.
  system.buttonFace = MakeColour(192, 192, 192);
  const SliderColours classic = DeriveSliderColours(system);
  EXPECT_EQ(classic.light1, MakeColour(243, 243, 243));
  EXPECT_EQ(classic.light2, MakeColour(243, 243, 243));
  EXPECT_EQ(HalfwayBlend(MakeColour(10, 0, 255), MakeColour(20, 1, 0)), MakeColour(15, 0, 127));
}

TEST(StripFrames, AThirdOfTheStrip) {
  EXPECT_EQ(StripFrameSize(489, 27), (FrameSize{163, 27}));
  EXPECT_EQ(StripFrameSize(120, 21), (FrameSize{40, 21}));
  EXPECT_EQ(StripFrameSize(165, 20), (FrameSize{55, 20}));
  EXPECT_EQ(StripFrameSize(417, 32), (FrameSize{139, 32}));
  EXPECT_EQ(StripFrameSize(100, 5), (FrameSize{33, 5}));
}

TEST(StripFrames, HoverAndPageButtonFrames) {
  struct Case {
    HoverDrawState in;
    bool pageButton;
    StripFrame frame;
    bool hoverAfter;
  };
  const std::vector<Case> cases = {
      {{false, false, false, false}, false, kFrameNormal, false},
      {{true, false, true, false}, false, kFramePressed, true},
      {{false, false, true, false}, false, kFrameHighlighted, false},  // shown once
      {{false, true, false, false}, false, kFrameHighlighted, false},
      {{false, false, false, true}, true, kFramePressed, false},        // current page
      {{false, false, true, true}, true, kFramePressed, true},          // hovering does not change it
      {{false, false, true, false}, true, kFrameHighlighted, true},     // page buttons keep the hover
      {{false, false, false, false}, true, kFrameNormal, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    HoverDrawState state = cases[i].in;
    EXPECT_EQ(ChooseHoverFrame(state, cases[i].pageButton), cases[i].frame);
    EXPECT_EQ(state.hover, cases[i].hoverAfter);
  }
  // After the hover frame was drawn once, the next repaint shows frame 0.
  HoverDrawState state{false, false, true, false};
  ChooseHoverFrame(state, false);
  EXPECT_EQ(ChooseHoverFrame(state, false), kFrameNormal);
}

TEST(ProgGauge, RangeAndPositionClamping) {
  ProgRange range;
  range.SetRange(1, 100);
  EXPECT_EQ(range.position, 1) << "the position follows into the new range";
  struct Step {
    int value, stored;
  };
  for (const Step s : {Step{50, 50}, Step{0, 1}, Step{-7, 1}, Step{100, 100}, Step{101, 100}, Step{1, 1}}) {
    range.SetPosition(s.value);
    EXPECT_EQ(range.position, s.stored) << s.value;
  }
  range.SetPosition(80);
  range.SetRange(90, 20);  // lower above upper becomes upper
  EXPECT_EQ(range.lower, 20);
  EXPECT_EQ(range.upper, 20);
  EXPECT_EQ(range.position, 20);
  range.SetRange(0, 10);
  EXPECT_EQ(range.position, 10);
}

TEST(ProgGauge, PiecePlacement) {
  struct Case {
    int width, lower, upper, position;
    int length;
    bool drawn;
    int middleFirst, middleLast, rightEnd;
  };
  const std::vector<Case> cases = {
      {200, 0, 100, 50, 100, true, 7, 92, 93},     // left end 0-6, middle 7-92, right end from 93
      {200, 0, 100, 100, 200, true, 7, 192, 193},
      {200, 0, 100, 0, 0, false, 0, -1, 0},         // empty bar: frame only
      {331, 1, 100, 1, 0, false, 0, -1, 0},
      {331, 1, 100, 34, 110, true, 7, 102, 103},    // 331 * 33 / 99 = 110.33
      {200, 0, 100, 5, 10, true, 7, 6, 7},          // too short for middles: right end at 7
      {200, 0, 100, 2, 4, true, 7, 6, 7},
      {200, 5, 5, 5, 0, false, 0, -1, 0},           // empty range draws nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " " << c.lower << ".." << c.upper << " @" << c.position);
    ProgRange range;
    range.SetRange(c.lower, c.upper);
    range.SetPosition(c.position);
    const ProgBarLayout bar = ComputeProgBar(0, c.width, range);
    EXPECT_EQ(bar.length, c.length);
    EXPECT_EQ(bar.drawn, c.drawn);
    if (!c.drawn) continue;
    EXPECT_EQ(bar.leftEndX, 0);
    EXPECT_EQ(bar.middleFirst, c.middleFirst);
    EXPECT_EQ(bar.middleLast, c.middleLast);
    EXPECT_EQ(bar.rightEndX, c.rightEnd);
  }
}

TEST(LineChart, SetPosClampsAsUnsignedAndReturnsTheOldPosition) {
  ChartSeries s{0, 100, 0, 0};
  EXPECT_EQ(s.SetPos(40), 0);
  EXPECT_EQ(s.SetPos(150), 40);
  EXPECT_EQ(s.position, 100);
  EXPECT_EQ(s.previous, 40);
  // -1 is 0xFFFFFFFF unsigned: above the upper bound, so it becomes 100.
  EXPECT_EQ(s.SetPos(-1), 100);
  EXPECT_EQ(s.position, 100);
  ChartSeries raised{10, 20, 0, 0};
  raised.SetPos(3);
  EXPECT_EQ(raised.position, 10);
  raised.SetPos(15);
  EXPECT_EQ(raised.position, 15);
  EXPECT_EQ(raised.previous, 10);
}

TEST(LineChart, ValueHeights) {
  struct Case {
    int height, lower, upper, value, y;
  };
  const std::vector<Case> cases = {
      {81, 0, 100, 50, 40},   // 40.5 truncated
      {81, 0, 100, 100, 0},   // top edge
      {81, 0, 100, 0, 81},    // bottom edge
      {88, 0, 100, 25, 66},
      {88, 0, 100, 33, 58},   // 88 * 0.67 = 58.96
      {81, 0, 0, 0, 81},      // empty range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.height << " " << c.value);
    EXPECT_EQ(ChartValueY(c.height, c.lower, c.upper, c.value), c.y);
  }
}

TEST(LineChart, GridLineEverySecondStepAndNoLinesOnTheFirst) {
  ChartStepState state;
  const ChartStepState::Step first = state.Advance();
  EXPECT_TRUE(first.gridLine);
  EXPECT_FALSE(first.seriesLines);
  const ChartStepState::Step second = state.Advance();
  EXPECT_FALSE(second.gridLine);
  EXPECT_TRUE(second.seriesLines);
  int gridLines = 0;
  for (int i = 0; i < 10; ++i) gridLines += state.Advance().gridLine ? 1 : 0;
  EXPECT_EQ(gridLines, 5) << "a pitch of two steps: 8 pixels";
}

TEST(SizeText, BothModes) {
  struct Case {
    std::uint64_t bytes;
    const wchar_t* integer;
    const wchar_t* fraction;
  };
  const std::vector<Case> cases = {
      {0, L"0 Bytes", L"0 Bytes"},
      {1023, L"1023 Bytes", L"1023 Bytes"},
      {1024, L"1 KB", L"1.00 KB"},
      {1536, L"1 KB", L"1.50 KB"},
      {1048575, L"1023 KB", L"1024.00 KB"},         // K = 1023.999 rounds up when printed
      {1536ull * 1024, L"1 MB", L"1.50 MB"},
      {512ull << 20, L"512 MB", L"512.00 MB"},
      {3ull << 30, L"3.00 GB", L"3.00 GB"},
      {(24ull << 30) + (512ull << 20), L"24.50 GB", L"24.50 GB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(SizeText(true, c.bytes), c.integer);
    EXPECT_EQ(SizeText(false, c.bytes), c.fraction);
  }
}

}  // namespace
