// CGauge: the picture in the notification area: the available physical memory
// in MB drawn into a 16 x 16 icon, or the busy picture while a RAM squeeze runs
// anywhere in the session. Runs on the monitor's user-interface thread.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>

#include "memengine/mem_status.h"
#include "tray/gauge_math.h"
#include "ui/gdi.h"

// Draws gauges with device contexts, bitmaps, fonts, pens and a brush made at
// its first drawing and kept for the next ones: the monitor draws up to two
// gauges a second, and making those objects was most of a drawing's cost. Each
// drawing makes only its icon. A failed drawing drops what is kept, so that the
// next one starts afresh; so does a display change (the colour bitmap has the
// screen's depth).
class GaugePainter {
 public:
  GaugePainter();
  ~GaugePainter();
  GaugePainter(const GaugePainter&) = delete;
  GaugePainter& operator=(const GaugePainter&) = delete;

  // One gauge for available MB of total MB with the base icon drawn over it; a
  // new icon the caller owns, or null when a drawing step failed.
  HICON Draw(std::int32_t availableMB, std::int32_t totalMB, HICON baseIcon);
  void Forget();

 private:
  struct Kit;
  std::unique_ptr<Kit> m_kit;
  // The base icon of the last drawing, and whether drawing it changes nothing.
  HICON m_baseIcon = nullptr;
  bool m_baseIsClear = false;
};

class CGauge {
 public:
  CGauge() = default;
  CGauge(const CGauge&) = delete;
  CGauge& operator=(const CGauge&) = delete;

  // Takes a snapshot and keeps its total physical memory in MB for every later
  // gauge (the monitor does this at start and again when its window is made).
  void TakeTotal();
  // A total known otherwise (the test driver draws gauges of chosen totals).
  void SetTotal(std::int32_t totalMB);
  std::int32_t TotalMB() const { return m_totalMB; }

  // Hands over the loaded icons (not owned), measures the number's fonts and
  // lets the gauge draw. Until then every gauge is a null icon.
  void SetReady(HICON baseIcon, HICON busyIcon);

  // The busy icon while the squeeze mutex exists (looked for without creating
  // it), else the gauge of the available memory now.
  HICON CurrentIcon();
  // The gauge for this value: the cached icon when the value's picture (bar,
  // colour, the characters of the number the icon shows) is the cached one's,
  // else a new one (the old one is destroyed). A failed drawing is tried again
  // on the next call. The cache owns the icon.
  HICON GaugeIcon(std::int32_t availableMB);
  // Drops the kept drawing objects (the monitor does this on a display change).
  void ForgetDrawingObjects() { m_painter.Forget(); }
  // How many gauges the cache has drawn: a change tells the caller that the
  // picture changed even if the new handle happens to equal the old one.
  std::uint32_t Redraws() const { return m_redraws; }

  // One gauge for available MB of total MB with the base icon drawn over it,
  // drawn with objects of its own; a new icon the caller owns, or null when a
  // drawing step failed.
  static HICON DrawGauge(std::int32_t availableMB, std::int32_t totalMB, HICON baseIcon);

  // How the font of each text style sets the number's characters, measured on
  // a context like the one the gauge is drawn on. A style whose font cannot be
  // measured keeps the zero metrics, with which every character counts as shown.
  static void MeasureFonts(GaugeFontMetrics (&metrics)[kGaugeTextStyles]);
  const GaugeFontMetrics (&FontMetrics() const)[kGaugeTextStyles] { return m_metrics; }

 private:
  CMemStatus m_status;
  std::int32_t m_totalMB = 0;
  bool m_ready = false;
  HICON m_baseIcon = nullptr;
  HICON m_busyIcon = nullptr;
  GaugeFontMetrics m_metrics[kGaugeTextStyles];
  bool m_cached = false;
  GaugePicture m_cachedPicture;
  ui::Icon m_cachedIcon;
  GaugePainter m_painter;
  std::uint32_t m_redraws = 0;
};
