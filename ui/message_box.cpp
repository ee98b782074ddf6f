/*
 * Wraps MessageBoxW and passes its result back, 0 on failure.
 */
#include "ui/message_box.h"

#include "link/names.h"

namespace ui {

int AppMessageBox(const wchar_t* text, UINT type) {
  return MessageBoxW(GetActiveWindow(), text, kControlPanelTitle, type);
}

}  // namespace ui
