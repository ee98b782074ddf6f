// Where the skin's painted pieces and picture buttons sit, in pixels: one place
// for the windows that draw and place them and for the picture generator, which
// draws each button and picture over the very background it will cover
// (tools/skin_art.py reads the kXxx lines below by their pattern: keep one a
// line). The controls of the templates are placed from resources/tw.rc instead.
// Portable: plain numbers, no window code.
#pragma once

namespace skin_layout {

struct Rect {
  int x, y, width, height;
};

// The main window (750 x 550, client coordinates).
constexpr Rect kMainWindow{0, 0, 750, 550};
constexpr Rect kBanner{0, 22, 750, 80};
constexpr Rect kNavigation{0, 102, 166, 448};
constexpr Rect kPageArea{166, 102, 582, 420};        // where the pages sit
constexpr Rect kPageBackground{166, 102, 582, 443};  // the page picture reaches under the countdown
// The page buttons go down the navigation panel one step apart in the order of
// panel/page_table.h, the update button right after the last.
constexpr Rect kFirstPageButton{2, 110, 163, 27};
constexpr int kPageButtonStep = 35;
constexpr Rect kAboutButton{645, 80, 40, 21};
constexpr Rect kHelpButton{700, 80, 40, 21};
constexpr Rect kCloseButton{690, 2, 55, 20};

// The pages (page coordinates).
constexpr Rect kPagePicture{30, 40, 60, 60};  // beside the heading of every settings page
constexpr Rect kProfilesPicture{30, 250, 60, 60};
constexpr Rect kOptimizePicture{30, 40, 63, 50};
constexpr Rect kCachePicture{30, 215, 60, 60};
constexpr Rect kServiceButton{405, 35, 139, 32};
constexpr Rect kOptimizeNowButton{106, 143, 133, 21};
// The window of the empty-cache button is wider than its picture (163): the
// six pixels on its right show what lies under the button.
constexpr Rect kEmptyCacheButton{106, 305, 169, 21};
constexpr int kEmptyCacheArtWidth = 163;
constexpr Rect kDefaultIntervalButton{476, 221, 73, 21};
constexpr Rect kSaveProfileButton{210, 335, 93, 21};
constexpr Rect kLoadProfileButton{106, 335, 93, 21};

// The About box (524 x 373).
constexpr Rect kAboutBox{0, 0, 524, 373};
constexpr Rect kAboutOkButton{108, 262, 83, 25};

// The n-th button of the navigation panel (0: the first page's).
constexpr Rect PageButton(int n) {
  return {kFirstPageButton.x, kFirstPageButton.y + n * kPageButtonStep, kFirstPageButton.width,
          kFirstPageButton.height};
}

}  // namespace skin_layout
