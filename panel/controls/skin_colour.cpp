/*
 * Does the colour arithmetic one channel at a time and builds the slider's palette from it.
 * DeriveSliderColours takes the system colours, steps the face colour twice each way and blends
 * the shadow colours; nothing is stored between calls.
 */
#include "panel/controls/skin_colour.h"

namespace {

constexpr int kStep = 51;

// 204 becomes 255, but 205 stays 205, so a light channel keeps its value while the others rise and
// the hue can shift.
int LightenChannel(int value) { return value + kStep < 256 ? value + kStep : value; }
int DarkenChannel(int value) { return value >= kStep ? value - kStep : value; }

// Halving by an arithmetic shift, written so that it does not depend on how the
// compiler shifts negative numbers.
int HalfRoundedDown(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

// From 160 to 105 the difference is -55, halved down to -28, giving 132.
int BlendChannel(int a, int b) { return a + HalfRoundedDown(b - a); }

}  // namespace

Colour Lighten(Colour colour) {
  return MakeColour(LightenChannel(RedOf(colour)), LightenChannel(GreenOf(colour)), LightenChannel(BlueOf(colour)));
}

Colour Darken(Colour colour) {
  return MakeColour(DarkenChannel(RedOf(colour)), DarkenChannel(GreenOf(colour)), DarkenChannel(BlueOf(colour)));
}

Colour HalfwayBlend(Colour a, Colour b) {
  return MakeColour(BlendChannel(RedOf(a), RedOf(b)), BlendChannel(GreenOf(a), GreenOf(b)),
                    BlendChannel(BlueOf(a), BlueOf(b)));
}

SliderColours DeriveSliderColours(const SliderSystemColours& system) {
  SliderColours c{};
  c.face = system.buttonFace;
  c.channel = system.window;
  c.selection = system.highlight;
  c.light1 = Lighten(c.face);
  c.light2 = Lighten(c.light1);
  c.dark1 = Darken(c.face);
  c.dark2 = Darken(c.dark1);
  c.shadowBlend = HalfwayBlend(system.buttonShadow, system.darkShadow);
  c.faceBlend = HalfwayBlend(system.buttonFace, system.buttonShadow);
  c.edgeHighlight = system.buttonHighlight;
  return c;
}
