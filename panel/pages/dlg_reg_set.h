// CDlgRegSet: the Windows tuning page (template 134). Five check boxes switch
// well-known memory and file-system values under HKEY_LOCAL_MACHINE. The values
// are read once, when the page is created; each click flips its switch from the
// remembered value and writes the registry at once. Without administrative
// rights the boxes are disabled and a click offers the restart with rights.
#pragma once
#include <windows.h>

#include "panel/pages/skin_page.h"
#include "panel/pages/tuning_switches.h"
#include "ui/gdi.h"

class CDlgRegSet : public CSkinPage {
 public:
  CDlgRegSet();
  // Gives the five description texts the page's own font again.
  void OnMainFontSet() override;

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind) override;
  void PaintDecoration(HDC dc) override;

 private:
  void ShowBox(TuningBox box);
  void OnBox(TuningBox box);

  CTuningSwitches m_switches;
  ui::Font m_descriptionFont;  // Arial, 12 pixels, normal weight
};
