// How twdriver finds the windows it looks at: the WINDOW argument of its
// commands, and what every command reads of a window the same way (its text,
// its pixels on the screen).
//
// WINDOW is one of
//   panel      the control panel's main window. Its message boxes carry the
//              same title; the main window is the one with its own controls.
//   page:ID    the control panel's page with template ID (each page is a child
//              of the main window whose control id is its template number)
//   TITLE      any other top-level window with this title that is not the
//              control panel's main window: a dialog, a message box, the
//              About box, the tray monitor's (hidden) window
// Where several windows fit, a visible one is taken before a hidden one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace driver {

// Every window WINDOW names now, visible ones first.
std::vector<HWND> FindWindows(const wchar_t* spec);
// The first of them, or nullptr.
HWND FindWindowOf(const wchar_t* spec);
// The first that is visible, waited for; nullptr after `milliseconds`.
HWND WaitVisibleWindow(const wchar_t* spec, DWORD milliseconds);
// The control panel's main window, or nullptr.
HWND PanelWindow();

// The child of `window` with this control id; reports a missing one on stderr.
HWND ControlOf(HWND window, int id);

// A window's text, asked of the window itself (a window of another process
// keeps some texts to itself), line breaks shown as "|".
std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);

// The screen's pixels of a rectangle, top-down rows of 0x00RRGGBB.
std::vector<DWORD> ScreenPixels(const RECT& rect);
// A bitmap's pixels, top-down rows of 0x00RRGGBB.
std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int width, int height);

}  // namespace driver
