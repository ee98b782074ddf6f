#include "tray/gauge.h"

#include "link/mutex_probe.h"

namespace {

COLORREF ToColorRef(GaugeRgb rgb) { return RGB(rgb.r, rgb.g, rgb.b); }

// The font the number is written in: the same for drawing and for measuring.
HFONT CreateGaugeFont(const GaugeTextStyle& style) {
  return CreateFontW(-style.characterHeight, 0, 0, 0, style.weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     L"small fonts");
}

// The advances of the number's characters as the system places them in one
// string: the steps between its partial extents. A leading '0' keeps any
// overhang the system adds to a string's first or last character out of them.
bool MeasureFont(HDC dc, const GaugeTextStyle& style, GaugeFontMetrics& out) {
  const ui::Font font(CreateGaugeFont(style));
  if (!font) return false;
  const ui::SelectGuard selected(dc, font.Get());
  if (!selected.Selected()) return false;
  static const wchar_t kSample[] = L"00123456789 -";
  constexpr int kLength = sizeof kSample / sizeof kSample[0] - 1;
  int extents[kLength] = {};
  SIZE size{};
  if (!GetTextExtentExPointW(dc, kSample, kLength, 0, nullptr, extents, &size)) return false;
  GaugeFontMetrics metrics;
  for (int i = 1; i < kLength; ++i) {
    const int glyph = GaugeGlyphIndex(kSample[i]);
    metrics.advance[glyph] = extents[i] - extents[i - 1];
    // Outline fonts can draw left of a character's start; bitmap fonts, which
    // have no such widths, never do.
    ABC widths{};
    if (GetCharABCWidthsW(dc, kSample[i], kSample[i], &widths) && widths.abcA < 0 &&
        -widths.abcA > metrics.leftOverhang)
      metrics.leftOverhang = -widths.abcA;
  }
  out = metrics;
  return true;
}

// Draws one gauge into the colour and the mask bitmap, each selected into its
// context for the drawing. Whichever step fails, everything selected is put back
// and everything created is deleted before it returns, so that the bitmaps can
// make an icon.
bool DrawGaugePicture(HDC colourDc, HDC maskDc, HBITMAP colour, HBITMAP mask, std::int32_t availableMB,
                      std::int32_t totalMB, HICON baseIcon) {
  const ui::SelectGuard colourBitmap(colourDc, colour);
  const ui::SelectGuard maskBitmap(maskDc, mask);
  if (!colourBitmap.Selected() || !maskBitmap.Selected()) return false;

  // Every pixel transparent: a black image under a white mask.
  if (!PatBlt(colourDc, 0, 0, kGaugeSize, kGaugeSize, BLACKNESS) ||
      !PatBlt(maskDc, 0, 0, kGaugeSize, kGaugeSize, WHITENESS))
    return false;

  const int bar = GaugeBarLength(availableMB, totalMB);
  SetBkMode(colourDc, TRANSPARENT);
  SetBkMode(maskDc, TRANSPARENT);
  SetTextColor(colourDc, ToColorRef(kGaugeTextColour));

  const GaugeTextStyle style = GaugeTextStyleFor(availableMB);
  const ui::Font font(CreateGaugeFont(style));

  // The plate, rows 0-9: white and opaque. The colour context's default brush is white.
  const ui::Pen whitePen(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
  const ui::Pen blackPen(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
  const ui::Brush blackBrush(CreateSolidBrush(RGB(0, 0, 0)));
  const ui::SelectGuard colourPen(colourDc, whitePen.Get());
  const ui::SelectGuard maskPen(maskDc, blackPen.Get());
  const ui::SelectGuard maskBrush(maskDc, blackBrush.Get());
  Rectangle(colourDc, 0, 0, kGaugeSize, 10);
  Rectangle(maskDc, 0, 0, kGaugeSize, 10);

  // The number, on both contexts (on the black plate of the mask it changes nothing).
  wchar_t text[16];
  const int length = FormatGaugeText(availableMB, text, sizeof text / sizeof text[0]);
  const ui::SelectGuard colourFont(colourDc, font.Get());
  const ui::SelectGuard maskFont(maskDc, font.Get());
  TextOutW(colourDc, style.x, 0, text, length);
  TextOutW(maskDc, style.x, 0, text, length);

  // The bar: columns 0 to bar of rows 12-15, opaque in its colour.
  ui::Pen barPen;
  if (bar >= 0) {
    barPen.Reset(CreatePen(PS_SOLID, 1, ToColorRef(GaugeBarColour(bar))));
    const ui::SelectGuard colourBarPen(colourDc, barPen.Get());
    for (int x = 0; x <= bar; ++x) {
      MoveToEx(colourDc, x, 12, nullptr);
      LineTo(colourDc, x, 16);
      MoveToEx(maskDc, x, 12, nullptr);
      LineTo(maskDc, x, 16);
    }
  }

  return DrawIconEx(colourDc, 0, 0, baseIcon, kGaugeSize, kGaugeSize, 0, nullptr, DI_NORMAL) &&
         DrawIconEx(maskDc, 0, 0, baseIcon, kGaugeSize, kGaugeSize, 0, nullptr, DI_NORMAL);
}

}  // namespace

void CGauge::TakeTotal() {
  m_status.Refresh();
  SetTotal(static_cast<std::int32_t>(m_status.TotalBytes >> 20));
}

void CGauge::SetTotal(std::int32_t totalMB) {
  // The bar of the cached picture was measured against the old total.
  if (totalMB != m_totalMB) m_cached = false;
  m_totalMB = totalMB;
}

void CGauge::SetReady(HICON baseIcon, HICON busyIcon) {
  m_baseIcon = baseIcon;
  m_busyIcon = busyIcon;
  MeasureFonts(m_metrics);
  m_cached = false;  // a picture measured with other metrics is not comparable
  m_ready = true;
}

HICON CGauge::CurrentIcon() {
  if (SqueezeRunning()) return m_busyIcon;
  m_status.Refresh();
  return GaugeIcon(static_cast<std::int32_t>(m_status.AvailBytes >> 20));
}

HICON CGauge::GaugeIcon(std::int32_t availableMB) {
  const GaugePicture picture = GaugePictureFor(availableMB, m_totalMB, m_metrics);
  if (m_cached && picture == m_cachedPicture && m_cachedIcon) return m_cachedIcon.Get();
  m_cachedIcon.Reset();
  m_cached = true;
  m_cachedPicture = picture;
  if (m_ready) m_cachedIcon.Reset(DrawGauge(availableMB, m_totalMB, m_baseIcon));
  if (m_cachedIcon) ++m_redraws;
  return m_cachedIcon.Get();
}

HICON CGauge::DrawGauge(std::int32_t availableMB, std::int32_t totalMB, HICON baseIcon) {
  const ui::WindowDc screen(nullptr);
  if (!screen) return nullptr;
  const ui::MemoryDc colourDc(screen.Get());
  const ui::MemoryDc maskDc(screen.Get());
  // The colour bitmap takes the screen's depth; the mask bitmap takes the memory
  // context's, which is monochrome.
  const ui::Bitmap colour(CreateCompatibleBitmap(screen.Get(), kGaugeSize, kGaugeSize));
  const ui::Bitmap mask(maskDc ? CreateCompatibleBitmap(maskDc.Get(), kGaugeSize, kGaugeSize) : nullptr);
  if (!colourDc || !maskDc || !colour || !mask ||
      !DrawGaugePicture(colourDc.Get(), maskDc.Get(), colour.Get(), mask.Get(), availableMB, totalMB, baseIcon))
    return nullptr;

  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.Get();
  info.hbmColor = colour.Get();
  return CreateIconIndirect(&info);
}

void CGauge::MeasureFonts(GaugeFontMetrics (&metrics)[kGaugeTextStyles]) {
  // One sample value of each style: 1000, 100 and 0.
  static const std::int32_t kStyleSamples[kGaugeTextStyles] = {1000, 100, 0};
  const ui::WindowDc screen(nullptr);
  const ui::MemoryDc dc(screen.Get());
  for (std::int32_t sample : kStyleSamples) {
    const GaugeTextStyle style = GaugeTextStyleFor(sample);
    metrics[style.index] = GaugeFontMetrics{};
    if (dc) MeasureFont(dc.Get(), style, metrics[style.index]);
  }
}
