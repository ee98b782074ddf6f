#include "tray/gauge.h"

#include "link/mutex_probe.h"

namespace {

COLORREF ToColorRef(GaugeRgb rgb) { return RGB(rgb.r, rgb.g, rgb.b); }

// One value of each text style (four, three and two digits) and one bar length
// of each bar colour (green, yellow, magenta, red).
constexpr std::int32_t kStyleSamples[kGaugeTextStyles] = {1000, 100, 0};
constexpr int kBarColourSamples[] = {12, 13, 14, 15};
constexpr int kBarColours = sizeof kBarColourSamples / sizeof kBarColourSamples[0];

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

// The objects one drawing selects into the contexts, made by the painter's kit.
struct GaugeTools {
  HFONT font;
  HPEN whitePen, blackPen, barPen;
  HBRUSH blackBrush;
};

// Draws one gauge into the colour and the mask bitmap, each selected into its
// context for the drawing. Whichever step fails, everything selected is put
// back before it returns, so that the bitmaps can make an icon.
bool DrawGaugePicture(HDC colourDc, HDC maskDc, HBITMAP colour, HBITMAP mask, std::int32_t availableMB,
                      const GaugeTools& tools, int bar, HICON baseIcon) {
  const ui::SelectGuard colourBitmap(colourDc, colour);
  const ui::SelectGuard maskBitmap(maskDc, mask);
  if (!colourBitmap.Selected() || !maskBitmap.Selected()) return false;

  // Every pixel transparent: a black image under a white mask.
  if (!PatBlt(colourDc, 0, 0, kGaugeSize, kGaugeSize, BLACKNESS) ||
      !PatBlt(maskDc, 0, 0, kGaugeSize, kGaugeSize, WHITENESS))
    return false;

  SetBkMode(colourDc, TRANSPARENT);
  SetBkMode(maskDc, TRANSPARENT);
  SetTextColor(colourDc, ToColorRef(kGaugeTextColour));

  const GaugeTextStyle style = GaugeTextStyleFor(availableMB);

  // The plate, rows 0-9: white and opaque. The colour context's default brush is white.
  const ui::SelectGuard colourPen(colourDc, tools.whitePen);
  const ui::SelectGuard maskPen(maskDc, tools.blackPen);
  const ui::SelectGuard maskBrush(maskDc, tools.blackBrush);
  Rectangle(colourDc, 0, 0, kGaugeSize, 10);
  Rectangle(maskDc, 0, 0, kGaugeSize, 10);

  // The number, on both contexts (on the black plate of the mask it changes nothing).
  wchar_t text[16];
  const int length = FormatGaugeText(availableMB, text, sizeof text / sizeof text[0]);
  const ui::SelectGuard colourFont(colourDc, tools.font);
  const ui::SelectGuard maskFont(maskDc, tools.font);
  TextOutW(colourDc, style.x, 0, text, length);
  TextOutW(maskDc, style.x, 0, text, length);

  // The bar: columns 0 to bar of rows 12-15, opaque in its colour.
  if (bar >= 0) {
    const ui::SelectGuard colourBarPen(colourDc, tools.barPen);
    for (int x = 0; x <= bar; ++x) {
      MoveToEx(colourDc, x, 12, nullptr);
      LineTo(colourDc, x, 16);
      MoveToEx(maskDc, x, 12, nullptr);
      LineTo(maskDc, x, 16);
    }
  }

  // Null: the base icon changes no pixel (see IconIsClear) and is not drawn.
  if (!baseIcon) return true;
  return DrawIconEx(colourDc, 0, 0, baseIcon, kGaugeSize, kGaugeSize, 0, nullptr, DI_NORMAL) &&
         DrawIconEx(maskDc, 0, 0, baseIcon, kGaugeSize, kGaugeSize, 0, nullptr, DI_NORMAL);
}

// Whether drawing the icon over a picture leaves every pixel as it was: a set
// mask bit over a black colour pixel everywhere, and no alpha channel (an icon
// with one is drawn by its alpha). The monitor's base icon is such an icon;
// drawing it is then skipped, which spares two icon drawings per gauge.
bool IconIsClear(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return false;
  const ui::Bitmap mask(info.hbmMask);
  const ui::Bitmap colour(info.hbmColor);
  if (!mask || !colour) return false;  // a monochrome icon: not looked into
  BITMAP size{};
  if (!GetObjectW(colour.Get(), sizeof size, &size) || size.bmWidth != kGaugeSize || size.bmHeight != kGaugeSize)
    return false;
  const ui::WindowDc screen(nullptr);
  if (!screen) return false;
  // Both bitmaps read as 32-bit pixels: a set mask bit reads white.
  auto read = [&](HBITMAP bitmap, std::uint32_t (&pixels)[kGaugeSize * kGaugeSize]) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = kGaugeSize;
    format.bmiHeader.biHeight = -kGaugeSize;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    return GetDIBits(screen.Get(), bitmap, 0, kGaugeSize, pixels, &format, DIB_RGB_COLORS) == kGaugeSize;
  };
  std::uint32_t maskPixels[kGaugeSize * kGaugeSize];
  std::uint32_t colourPixels[kGaugeSize * kGaugeSize];
  if (!read(mask.Get(), maskPixels) || !read(colour.Get(), colourPixels)) return false;
  for (int i = 0; i < kGaugeSize * kGaugeSize; ++i)
    if ((maskPixels[i] & 0xFFFFFF) != 0xFFFFFF || colourPixels[i] != 0) return false;
  return true;
}

}  // namespace

// The colour bitmap takes the screen's depth; the mask bitmap takes the memory
// context's, which is monochrome. The font of each text style and the pen of
// each bar colour are made with the rest, so that the kit never grows.
struct GaugePainter::Kit {
  explicit Kit(HDC screen)
      : colourDc(screen),
        maskDc(screen),
        colour(CreateCompatibleBitmap(screen, kGaugeSize, kGaugeSize)),
        mask(maskDc ? CreateCompatibleBitmap(maskDc.Get(), kGaugeSize, kGaugeSize) : nullptr),
        whitePen(CreatePen(PS_SOLID, 1, RGB(255, 255, 255))),
        blackPen(CreatePen(PS_SOLID, 1, RGB(0, 0, 0))),
        blackBrush(CreateSolidBrush(RGB(0, 0, 0))) {
    for (std::int32_t sample : kStyleSamples) {
      const GaugeTextStyle style = GaugeTextStyleFor(sample);
      fonts[style.index].Reset(CreateGaugeFont(style));
    }
    for (int i = 0; i < kBarColours; ++i)
      barPens[i].Reset(CreatePen(PS_SOLID, 1, ToColorRef(GaugeBarColour(kBarColourSamples[i]))));
  }
  bool Complete() const {
    bool complete = colourDc && maskDc && colour && mask && whitePen && blackPen && blackBrush;
    for (const ui::Font& font : fonts) complete = complete && font;
    for (const ui::Pen& pen : barPens) complete = complete && pen;
    return complete;
  }

  HPEN BarPen(GaugeRgb rgb) const {
    for (int i = 0; i < kBarColours; ++i)
      if (GaugeBarColour(kBarColourSamples[i]) == rgb) return barPens[i].Get();
    return nullptr;
  }

  ui::MemoryDc colourDc;
  ui::MemoryDc maskDc;
  ui::Bitmap colour;
  ui::Bitmap mask;
  ui::Pen whitePen;
  ui::Pen blackPen;
  ui::Brush blackBrush;
  ui::Font fonts[kGaugeTextStyles];
  ui::Pen barPens[kBarColours];
};

GaugePainter::GaugePainter() = default;
GaugePainter::~GaugePainter() = default;

void GaugePainter::Forget() { m_kit.reset(); }

HICON GaugePainter::Draw(std::int32_t availableMB, std::int32_t totalMB, HICON baseIcon) {
  if (!baseIcon) return nullptr;  // no base to draw: no gauge
  if (baseIcon != m_baseIcon) {
    m_baseIcon = baseIcon;
    m_baseIsClear = IconIsClear(baseIcon);
  }
  if (!m_kit) {
    const ui::WindowDc screen(nullptr);
    if (!screen) return nullptr;
    m_kit = std::make_unique<Kit>(screen.Get());
    if (!m_kit->Complete()) {
      m_kit.reset();
      return nullptr;
    }
  }
  Kit& kit = *m_kit;
  const int bar = GaugeBarLength(availableMB, totalMB);
  const GaugeTools tools{kit.fonts[GaugeTextStyleFor(availableMB).index].Get(), kit.whitePen.Get(), kit.blackPen.Get(),
                         bar >= 0 ? kit.BarPen(GaugeBarColour(bar)) : nullptr, kit.blackBrush.Get()};
  if ((bar >= 0 && !tools.barPen) ||
      !DrawGaugePicture(kit.colourDc.Get(), kit.maskDc.Get(), kit.colour.Get(), kit.mask.Get(), availableMB, tools,
                        bar, m_baseIsClear ? nullptr : baseIcon)) {
    Forget();
    return nullptr;
  }
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = kit.mask.Get();
  info.hbmColor = kit.colour.Get();
  HICON icon = CreateIconIndirect(&info);
  if (!icon) Forget();
  return icon;
}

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
  if (m_ready) m_cachedIcon.Reset(m_painter.Draw(availableMB, m_totalMB, m_baseIcon));
  if (m_cachedIcon) ++m_redraws;
  return m_cachedIcon.Get();
}

HICON CGauge::DrawGauge(std::int32_t availableMB, std::int32_t totalMB, HICON baseIcon) {
  GaugePainter painter;
  return painter.Draw(availableMB, totalMB, baseIcon);
}

void CGauge::MeasureFonts(GaugeFontMetrics (&metrics)[kGaugeTextStyles]) {
  const ui::WindowDc screen(nullptr);
  const ui::MemoryDc dc(screen.Get());
  for (std::int32_t sample : kStyleSamples) {
    const GaugeTextStyle style = GaugeTextStyleFor(sample);
    metrics[style.index] = GaugeFontMetrics{};
    if (dc) MeasureFont(dc.Get(), style, metrics[style.index]);
  }
}
