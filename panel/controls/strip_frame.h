// A button strip holds three state frames side by side: normal, pressed,
// highlighted. One frame is a third of the strip's width (integer division).
#pragma once

struct FrameSize {
  int width;
  int height;
  bool operator==(const FrameSize& o) const { return width == o.width && height == o.height; }
};

constexpr FrameSize StripFrameSize(int stripWidth, int stripHeight) { return {stripWidth / 3, stripHeight}; }

enum StripFrame : int { kFrameNormal = 0, kFramePressed = 1, kFrameHighlighted = 2 };

// Which frame a hover button shows for a draw request. A page button (selected
// flag) shows its pressed frame while its page is current and keeps the hover
// flag; a plain hover button clears the hover flag once it has drawn it.
struct HoverDrawState {
  bool pressed;   // ODS_SELECTED
  bool focused;   // ODS_FOCUS
  bool hover;     // the pointer hovers (changed by the call as described)
  bool selected;  // page button only
};
StripFrame ChooseHoverFrame(HoverDrawState& state, bool pageButton);
