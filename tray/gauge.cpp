#include "tray/gauge.h"

#include "link/mutex_probe.h"
#include "tray/gauge_math.h"

namespace {

COLORREF ToColorRef(GaugeRgb rgb) { return RGB(rgb.r, rgb.g, rgb.b); }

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
  const ui::Font font(CreateFontW(-style.characterHeight, 0, 0, 0, style.weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, L"small fonts"));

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
  m_totalMB = static_cast<std::int32_t>(m_status.TotalBytes >> 20);
}

void CGauge::SetReady(HICON baseIcon, HICON busyIcon) {
  m_baseIcon = baseIcon;
  m_busyIcon = busyIcon;
  m_ready = true;
}

HICON CGauge::CurrentIcon() {
  if (SqueezeRunning()) return m_busyIcon;
  m_status.Refresh();
  return GaugeIcon(static_cast<std::int32_t>(m_status.AvailBytes >> 20));
}

HICON CGauge::GaugeIcon(std::int32_t availableMB) {
  if (m_cached && availableMB == m_cachedMB && m_cachedIcon) return m_cachedIcon.Get();
  m_cachedIcon.Reset();
  m_cached = true;
  m_cachedMB = availableMB;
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
