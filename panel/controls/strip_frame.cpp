#include "panel/controls/strip_frame.h"

StripFrame ChooseHoverFrame(HoverDrawState& state, bool pageButton) {
  if (state.pressed || (pageButton && state.selected)) return kFramePressed;
  if (state.hover || state.focused) {
    // A plain hover button shows the highlight once: a later repaint while the
    // pointer stays brings back the normal frame until the next hover notice.
    if (!pageButton) state.hover = false;
    return kFrameHighlighted;
  }
  return kFrameNormal;
}
