// The control panel's colours, in one list for the windows (panel/skin.h and
// the pages) and for the picture generator (tools/skin_art.py reads the kXxx
// lines below by their pattern: keep one colour a line, as {red, green, blue}).
// Portable: plain numbers, no window code.
#pragma once

namespace palette {

struct Rgb {
  int red, green, blue;
};

constexpr Rgb kHeading{0, 55, 165};           // page headings
constexpr Rgb kTitle{27, 35, 43};             // the title strip, behind its text
constexpr Rgb kTitleText{220, 220, 220};      // the title strip's text
constexpr Rgb kPage{250, 252, 254};           // page background, behind radio buttons and check boxes
constexpr Rgb kMainBack{241, 249, 254};       // behind the auto-close check box
constexpr Rgb kSliderBack{236, 249, 255};     // behind the sliders
constexpr Rgb kPageText{63, 72, 81};          // the settings pages' texts
constexpr Rgb kMainText{27, 27, 171};         // main window and memory status page texts
constexpr Rgb kAvailable{63, 225, 81};        // available memory: chart line, bar, legend
constexpr Rgb kUsed{243, 45, 27};             // used memory
constexpr Rgb kCache{250, 166, 39};           // the system cache
constexpr Rgb kTotalBar{42, 150, 234};        // the total-memory bar
constexpr Rgb kPeakBar{171, 171, 81};         // the peak-cache bar
constexpr Rgb kMeterText{0, 255, 0};          // the meter's figure

}  // namespace palette
