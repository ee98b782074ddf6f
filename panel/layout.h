// Layout placement: the control panel's templates give positions in numbers that
// look like dialog units; the windows place them in pixels by fixed factors
// (1.50161 across, 1.6238 down), each product rounded up to a whole pixel.
// skin::PlaceTemplateControls reads the numbers from the templates themselves.
#pragma once

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

PixelRect LayoutPlacement(double x, double y, double width, double height);
