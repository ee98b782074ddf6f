// The tray monitor's arithmetic: the gauge's bar, colour, text and font, and the
// load bands of "Boost Memory Now".
#include <gtest/gtest.h>

#include <string>

#include "tray/boost_plan.h"
#include "tray/gauge_math.h"

namespace {

const GaugeRgb kGreen{0, 255, 0}, kYellow{255, 255, 0}, kMagenta{255, 0, 255}, kRed{255, 0, 0};

std::string Text(std::int32_t v) {
  wchar_t buffer[16];
  int length = FormatGaugeText(v, buffer, 16);
  EXPECT_EQ(static_cast<std::size_t>(length), std::wcslen(buffer));
  std::string narrow;
  for (int i = 0; i < length; ++i) narrow += static_cast<char>(buffer[i]);
  return narrow;
}

TEST(TrayGauge, BarColourTextAndFontByValue) {
  struct Case {
    std::int32_t v, total;
    int bar;
    GaugeRgb colour;
    const char* text;
    int height, weight, x;
  };
  const Case cases[] = {
      // Nothing available: the full bar (17 columns, clipped to 16) in red, bold " 0".
      {0, 1024, 16, kRed, " 0", 9, 700, 2},
      // Everything available: one green column.
      {1024, 1024, 0, kGreen, "1024", 7, 400, 0},
      {99, 1024, 15, kRed, "99", 9, 700, 2},
      {100, 1024, 15, kRed, "100", 8, 400, 0},
      {999, 1024, 1, kGreen, "999", 8, 400, 0},
      {1000, 1024, 1, kGreen, "1000", 7, 400, 0},
      // Five digits are written whole (the icon's edge clips them).
      {10000, 16384, 7, kGreen, "10000", 7, 400, 0},
      // The colour bands with a total of 1024 MB.
      {256, 1024, 12, kGreen, "256", 8, 400, 0},
      {192, 1024, 13, kYellow, "192", 8, 400, 0},
      {128, 1024, 14, kMagenta, "128", 8, 400, 0},
      {64, 1024, 15, kRed, "64", 9, 700, 2},
      // The division truncates: 257 * 16 / 1024 = 4.02 -> 4, 255 * 16 / 1024 = 3.98 -> 3.
      {257, 1024, 12, kGreen, "257", 8, 400, 0},
      {255, 1024, 13, kYellow, "255", 8, 400, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + " of " + std::to_string(c.total));
    int bar = GaugeBarLength(c.v, c.total);
    EXPECT_EQ(bar, c.bar);
    EXPECT_EQ(GaugeBarColour(bar), c.colour);
    EXPECT_EQ(Text(c.v), c.text);
    GaugeTextStyle style = GaugeTextStyleFor(c.v);
    EXPECT_EQ(style.characterHeight, c.height);
    EXPECT_EQ(style.weight, c.weight);
    EXPECT_EQ(style.x, c.x);
  }
}

TEST(TrayGauge, NoBarWithoutATotalOrBeyondIt) {
  // A failed snapshot at start leaves the total at 0: no bar, no division by zero.
  EXPECT_EQ(GaugeBarLength(500, 0), kNoBar);
  // More available than the total the monitor took at start.
  EXPECT_EQ(GaugeBarLength(10000, 1024), kNoBar);
  EXPECT_EQ(GaugeBarLength(1025, 1024), 0);  // 16 - 16400 / 1024 = 16 - 16
  EXPECT_EQ(GaugeBarLength(1088, 1024), kNoBar);  // 16 - 17
  // The largest values do not overflow the multiplication.
  EXPECT_EQ(GaugeBarLength(INT32_MAX, INT32_MAX), 0);
  EXPECT_EQ(GaugeBarLength(0, INT32_MAX), 16);
  EXPECT_EQ(Text(INT32_MAX), "2147483647");
}

std::string Plan(const BoostPlan& plan) {
  std::string text = plan.emptyCacheFirst ? "empty" : "-";
  for (int i = 0; i < plan.squeezeCount; ++i) text += " " + std::to_string(plan.squeezeMB[i]);
  return text;
}

TEST(TrayBoost, BandsAndCaps) {
  struct Case {
    std::uint32_t load, total, avail, page;
    const char* plan;
  };
  const Case cases[] = {
      // 0-26 %: total / 9 * 7 whatever the room: 1024 / 9 = 113, * 7 = 791.
      {20, 1024, 10, 10, "- 791"},
      {0, 1024, 300, 200, "- 791"},
      {26, 1024, 300, 200, "- 791"},
      // 27-53 %: total / 3 * 2 = 682, cut to half the room when it does not fit.
      {27, 1024, 300, 200, "- 250"},
      {40, 1024, 300, 200, "- 250"},
      {53, 1024, 482, 200, "- 682"},   // room 682: fits exactly
      {40, 1024, 481, 200, "- 340"},   // room 681
      // 54-80 %: the cache is emptied first, then total / 2.
      {54, 1024, 300, 200, "empty 250"},
      {60, 1024, 700, 300, "empty 512"},
      {80, 1024, 100, 100, "empty 100"},
      // 81 % joins the top band: total / 3, then total / 2, both capped.
      {81, 1024, 300, 200, "empty 341 250"},
      {90, 1024, 300, 200, "empty 341 250"},
      {90, 1024, 1000, 1000, "empty 341 512"},
      {100, 1024, 100, 100, "empty 100 100"},
      {90, 1024, 0, 0, "empty 0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("load " + std::to_string(c.load) + ", room " + std::to_string(c.avail) + " + " +
                 std::to_string(c.page));
    EXPECT_EQ(Plan(PlanBoost(c.load, c.total, c.avail, c.page)), c.plan);
  }
}

TEST(TrayBoost, LargeMachinesAskForTheLargestSqueezeInsteadOfWrapping) {
  // 24104 / 9 * 7 = 18746 MB would be taken modulo 4096 by the squeeze: 2362.
  EXPECT_EQ(Plan(PlanBoost(4, 24104, 23000, 24000)), "- 4095");
  EXPECT_EQ(Plan(PlanBoost(30, 6144, 4000, 4000)), "- 4095");  // 4096 would squeeze nothing
  EXPECT_EQ(Plan(PlanBoost(90, 24104, 2000, 2000)), "empty 2000 2000");
  EXPECT_EQ(Plan(PlanBoost(90, 24104, 20000, 0)), "empty 4095 4095");
  // A room beyond 32 bits does not wrap round to a small one.
  EXPECT_EQ(Plan(PlanBoost(40, 3072, 0xFFFFFFFFu, 2)), "- 2048");
}

}  // namespace
