#include "tray/gauge.h"

#include "memengine/mutex_probe.h"
#include "tray/gauge_math.h"

namespace {

COLORREF ToColorRef(GaugeRgb rgb) { return RGB(rgb.r, rgb.g, rgb.b); }

// The drawing objects of one gauge: everything selected is put back and
// everything created is deleted when the drawing ends, whichever step failed.
class GaugeCanvas {
 public:
  GaugeCanvas() {
    HDC screen = GetDC(nullptr);
    if (!screen) return;
    colourDc = CreateCompatibleDC(screen);
    maskDc = CreateCompatibleDC(screen);
    // The colour bitmap takes the screen's depth; the mask bitmap takes the memory
    // context's, which is monochrome.
    colour = CreateCompatibleBitmap(screen, kGaugeSize, kGaugeSize);
    if (maskDc) mask = CreateCompatibleBitmap(maskDc, kGaugeSize, kGaugeSize);
    ReleaseDC(nullptr, screen);
    if (!colourDc || !maskDc || !colour || !mask) return;
    oldColourBitmap = SelectObject(colourDc, colour);
    oldMaskBitmap = SelectObject(maskDc, mask);
    ready = oldColourBitmap && oldMaskBitmap;
  }

  ~GaugeCanvas() {
    Deselect();
    if (colourDc) DeleteDC(colourDc);
    if (maskDc) DeleteDC(maskDc);
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
    const HGDIOBJ objects[] = {whitePen, blackPen, barPen, blackBrush, font};
    for (HGDIOBJ object : objects)
      if (object) DeleteObject(object);
  }

  GaugeCanvas(const GaugeCanvas&) = delete;
  GaugeCanvas& operator=(const GaugeCanvas&) = delete;

  // Selects into both contexts, remembering what was there first.
  void SelectColour(HGDIOBJ object, HGDIOBJ& previous) { Select(colourDc, object, previous); }
  void SelectMask(HGDIOBJ object, HGDIOBJ& previous) { Select(maskDc, object, previous); }

  // Puts the contexts' first objects back, so that the bitmaps can make an icon
  // and every object can be deleted.
  void Deselect() {
    if (colourDc) {
      Restore(colourDc, oldColourBitmap);
      Restore(colourDc, oldColourPen);
      Restore(colourDc, oldColourFont);
    }
    if (maskDc) {
      Restore(maskDc, oldMaskBitmap);
      Restore(maskDc, oldMaskPen);
      Restore(maskDc, oldMaskBrush);
      Restore(maskDc, oldMaskFont);
    }
  }

  bool ready = false;
  HDC colourDc = nullptr, maskDc = nullptr;
  HBITMAP colour = nullptr, mask = nullptr;
  HPEN whitePen = nullptr, blackPen = nullptr, barPen = nullptr;
  HBRUSH blackBrush = nullptr;
  HFONT font = nullptr;
  HGDIOBJ oldColourBitmap = nullptr, oldMaskBitmap = nullptr;
  HGDIOBJ oldColourPen = nullptr, oldMaskPen = nullptr, oldMaskBrush = nullptr;
  HGDIOBJ oldColourFont = nullptr, oldMaskFont = nullptr;

 private:
  static void Select(HDC dc, HGDIOBJ object, HGDIOBJ& previous) {
    if (!object) return;
    HGDIOBJ replaced = SelectObject(dc, object);
    if (!previous) previous = replaced;  // keep the context's very first object
  }
  static void Restore(HDC dc, HGDIOBJ& previous) {
    if (previous) SelectObject(dc, previous);
    previous = nullptr;
  }
};

}  // namespace

CGauge::CGauge() = default;

CGauge::~CGauge() {
  if (m_cachedIcon) DestroyIcon(m_cachedIcon);
}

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
  if (m_cached && availableMB == m_cachedMB && m_cachedIcon) return m_cachedIcon;
  if (m_cachedIcon) DestroyIcon(m_cachedIcon);
  m_cached = true;
  m_cachedMB = availableMB;
  m_cachedIcon = m_ready ? DrawGauge(availableMB, m_totalMB, m_baseIcon) : nullptr;
  if (m_cachedIcon) ++m_redraws;
  return m_cachedIcon;
}

HICON CGauge::DrawGauge(std::int32_t availableMB, std::int32_t totalMB, HICON baseIcon) {
  GaugeCanvas canvas;
  if (!canvas.ready) return nullptr;
  HDC colourDc = canvas.colourDc, maskDc = canvas.maskDc;

  // Every pixel transparent: a black image under a white mask.
  if (!PatBlt(colourDc, 0, 0, kGaugeSize, kGaugeSize, BLACKNESS) ||
      !PatBlt(maskDc, 0, 0, kGaugeSize, kGaugeSize, WHITENESS))
    return nullptr;

  const int bar = GaugeBarLength(availableMB, totalMB);
  SetBkMode(colourDc, TRANSPARENT);
  SetBkMode(maskDc, TRANSPARENT);
  SetTextColor(colourDc, ToColorRef(kGaugeTextColour));

  const GaugeTextStyle style = GaugeTextStyleFor(availableMB);
  canvas.font = CreateFontW(-style.characterHeight, 0, 0, 0, style.weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                            L"small fonts");

  // The plate, rows 0-9: white and opaque. The colour context's default brush is white.
  canvas.whitePen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  canvas.blackPen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  canvas.blackBrush = CreateSolidBrush(RGB(0, 0, 0));
  canvas.SelectColour(canvas.whitePen, canvas.oldColourPen);
  canvas.SelectMask(canvas.blackPen, canvas.oldMaskPen);
  canvas.SelectMask(canvas.blackBrush, canvas.oldMaskBrush);
  Rectangle(colourDc, 0, 0, kGaugeSize, 10);
  Rectangle(maskDc, 0, 0, kGaugeSize, 10);

  // The number, on both contexts (on the black plate of the mask it changes nothing).
  wchar_t text[16];
  const int length = FormatGaugeText(availableMB, text, sizeof text / sizeof text[0]);
  canvas.SelectColour(canvas.font, canvas.oldColourFont);
  canvas.SelectMask(canvas.font, canvas.oldMaskFont);
  TextOutW(colourDc, style.x, 0, text, length);
  TextOutW(maskDc, style.x, 0, text, length);

  // The bar: columns 0 to bar of rows 12-15, opaque in its colour.
  if (bar >= 0) {
    canvas.barPen = CreatePen(PS_SOLID, 1, ToColorRef(GaugeBarColour(bar)));
    canvas.SelectColour(canvas.barPen, canvas.oldColourPen);
    for (int x = 0; x <= bar; ++x) {
      MoveToEx(colourDc, x, 12, nullptr);
      LineTo(colourDc, x, 16);
      MoveToEx(maskDc, x, 12, nullptr);
      LineTo(maskDc, x, 16);
    }
  }

  if (!DrawIconEx(colourDc, 0, 0, baseIcon, kGaugeSize, kGaugeSize, 0, nullptr, DI_NORMAL) ||
      !DrawIconEx(maskDc, 0, 0, baseIcon, kGaugeSize, kGaugeSize, 0, nullptr, DI_NORMAL))
    return nullptr;

  canvas.Deselect();
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = canvas.mask;
  info.hbmColor = canvas.colour;
  return CreateIconIndirect(&info);
}
