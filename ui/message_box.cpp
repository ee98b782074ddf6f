#include "ui/message_box.h"

namespace ui {

const wchar_t kApplicationTitle[] = L"Quenvolt Tidewarden";

int AppMessageBox(const wchar_t* text, UINT type) {
  return MessageBoxW(GetActiveWindow(), text, kApplicationTitle, type);
}

}  // namespace ui
