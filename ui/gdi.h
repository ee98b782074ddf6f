// Owners for GDI objects, device contexts, menus and icons: each releases what
// it holds when it goes out of scope, so that no drawing path leaks a handle on
// an early return. The objects' owners are the platform's one owner template.
#pragma once
#include <windows.h>

#include "platform/handles.h"

namespace ui {

// A pen, brush, font, bitmap or region, deleted with DeleteObject. Release
// gives one up, e.g. to SetWindowRgn, which then owns it.
template <typename Handle>
struct GdiObjectTraits {
  using Value = Handle;
  static Value None() { return nullptr; }
  static void Close(Value handle) { DeleteObject(handle); }
};
template <typename Handle>
using GdiObject = platform::Owned<GdiObjectTraits<Handle>>;

using Bitmap = GdiObject<HBITMAP>;
using Brush = GdiObject<HBRUSH>;
using Font = GdiObject<HFONT>;
using Pen = GdiObject<HPEN>;
using Region = GdiObject<HRGN>;

// A menu loaded from a resource (or made), destroyed with DestroyMenu.
struct MenuTraits {
  using Value = HMENU;
  static Value None() { return nullptr; }
  static void Close(Value menu) { DestroyMenu(menu); }
};
using Menu = platform::Owned<MenuTraits>;

// An icon or cursor loaded without LR_SHARED or drawn, destroyed with DestroyIcon.
struct IconTraits {
  using Value = HICON;
  static Value None() { return nullptr; }
  static void Close(Value icon) { DestroyIcon(icon); }
};
using Icon = platform::Owned<IconTraits>;

// Selects an object into a context and puts the previous one back on exit.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(object ? SelectObject(dc, object) : nullptr) {}
  ~SelectGuard() {
    if (m_previous && m_previous != HGDI_ERROR) SelectObject(m_dc, m_previous);
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;
  bool Selected() const { return m_previous && m_previous != HGDI_ERROR; }

 private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

// A memory context compatible with another one (or with the screen).
class MemoryDc {
 public:
  explicit MemoryDc(HDC compatibleWith) : m_dc(CreateCompatibleDC(compatibleWith)) {}
  ~MemoryDc() {
    if (m_dc) DeleteDC(m_dc);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC Get() const { return m_dc; }
  explicit operator bool() const { return m_dc != nullptr; }

 private:
  HDC m_dc;
};

// GetDC / ReleaseDC of a window (the screen with a null window).
class WindowDc {
 public:
  explicit WindowDc(HWND window) : m_window(window), m_dc(GetDC(window)) {}
  ~WindowDc() {
    if (m_dc) ReleaseDC(m_window, m_dc);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC Get() const { return m_dc; }
  explicit operator bool() const { return m_dc != nullptr; }

 private:
  HWND m_window;
  HDC m_dc;
};

// BeginPaint / EndPaint.
class PaintDc {
 public:
  explicit PaintDc(HWND window) : m_window(window) { m_dc = BeginPaint(window, &m_paint); }
  ~PaintDc() { EndPaint(m_window, &m_paint); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC Get() const { return m_dc; }
  const PAINTSTRUCT& Info() const { return m_paint; }

 private:
  HWND m_window;
  HDC m_dc;
  PAINTSTRUCT m_paint{};
};

// SaveDC / RestoreDC around drawing that changes a context's state.
class SavedDc {
 public:
  explicit SavedDc(HDC dc) : m_dc(dc), m_saved(SaveDC(dc)) {}
  ~SavedDc() {
    if (m_saved) RestoreDC(m_dc, m_saved);
  }
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;

 private:
  HDC m_dc;
  int m_saved;
};

}  // namespace ui
