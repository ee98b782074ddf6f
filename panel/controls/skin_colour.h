// Colour arithmetic of the skinned controls. Colours are COLORREF values
// (0x00BBGGRR), written here without <windows.h>.
#pragma once
#include <cstdint>

using Colour = std::uint32_t;

constexpr Colour MakeColour(int red, int green, int blue) {
  return static_cast<Colour>(red & 0xFF) | (static_cast<Colour>(green & 0xFF) << 8) |
         (static_cast<Colour>(blue & 0xFF) << 16);
}
constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

// One step lighter: each channel gains 51 unless the sum would reach 256, in
// which case that channel stays as it was (no clamping to 255).
Colour Lighten(Colour colour);
// One step darker: each channel of 51 or more loses 51; smaller ones stay.
Colour Darken(Colour colour);

// The system colours the slider starts from.
struct SliderSystemColours {
  Colour buttonFace;
  Colour window;
  Colour highlight;
  Colour buttonShadow;
  Colour darkShadow;
  Colour buttonHighlight;
};

// Everything the slider draws with, derived from the system colours.
struct SliderColours {
  Colour face;
  Colour channel;
  Colour selection;
  Colour light1;
  Colour light2;
  Colour dark1;
  Colour dark2;
  Colour shadowBlend;  // halfway from the button shadow to the 3-D dark shadow
  Colour faceBlend;    // halfway from the button face to the button shadow
  Colour edgeHighlight;
};

// Per channel a + (b - a) / 2 with the halving an arithmetic shift (rounds
// towards minus infinity when b < a).
Colour HalfwayBlend(Colour a, Colour b);

SliderColours DeriveSliderColours(const SliderSystemColours& system);
