// The control panel's pages: one row each, in the order of their buttons down
// the left of the main window. Everything that knows the set of pages reads it:
// the main window creates each page and its button from it, the command line
// takes its option words from it, and tools/skin_art.py draws each button's
// strip from it (it reads the PAGE rows below by their pattern: keep one row a
// line, the words in double quotes).
//
//   command   the main window's command that brings the page forward (the id of
//             its button)
//   page      the page's dialog template (also its child-window id)
//   art       the strip of its button, drawn with label and glyph
//   option    the command-line word that opens tw on the page ("" for none)
//   type      the page's window class (panel/pages)
//
// Adding a page: a row here, the page's class in panel/pages (its header
// included by panel/pc_dlg.cpp and its source in panel/CMakeLists.txt), its
// template, ids and button strip in resources/tw.rc and resource_tw.h.
// Portable: only the resource ids, no window code.
#pragma once
#include "resources/resource_tw.h"

// PAGE(command, page, art, option, type, label, glyph)
#define TW_PAGE_TABLE(PAGE)                                                                                       \
  PAGE(ID_PAGE_STATUS, IDD_MEMORY_STATUS, IDB_BUTTON_STATUS, "", CgenDlg, "Memory Status", "status")              \
  PAGE(ID_PAGE_OPTIMIZE, IDD_OPTIMIZE, IDB_BUTTON_OPTIMIZE, "optimizewnd", CDlgOptimize, "Optimize", "optimize")  \
  PAGE(ID_PAGE_SETTINGS, IDD_SETTINGS, IDB_BUTTON_SETTINGS, "progsettings", CDlgSetings, "Settings", "settings")  \
  PAGE(ID_PAGE_ADVANCED, IDD_ADVANCED, IDB_BUTTON_ADVANCED, "advsettings", CDlgAdvSet, "Advance Settings", "advanced") \
  PAGE(ID_PAGE_DATA_SAFE, IDD_DATA_SAFE, IDB_BUTTON_DATA_SAFE, "datasafe", CDlgMemSafe, "Data Safe", "datasafe")  \
  PAGE(ID_PAGE_FURLEX, IDD_MEMORY_FURLEX, IDB_BUTTON_FURLEX, "memfur", CDlgMemFree, "Memory Furlex", "furlex")     \
  PAGE(ID_PAGE_TUNING, IDD_WINDOWS_TUNING, IDB_BUTTON_TUNING, "tunewindow", CDlgRegSet, "Windows Tuning", "tuning")

struct PageRow {
  unsigned command;
  unsigned templateId;
  unsigned buttonArt;
  const wchar_t* optionWord;  // empty: no option opens the page
};

#define TW_PAGE_ROW(command, page, art, option, type, label, glyph) {command, page, art, L"" option},
inline constexpr PageRow kPageRows[] = {TW_PAGE_TABLE(TW_PAGE_ROW)};
#undef TW_PAGE_ROW

inline constexpr int kPageCount = static_cast<int>(sizeof kPageRows / sizeof kPageRows[0]);
