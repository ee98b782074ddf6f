// twtestsetup: stands in for a downloaded setup program. It records the
// arguments it was started with in "setup-ran.txt" beside itself and ends.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR arguments, int) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  std::wstring record(self, length);
  record.resize(record.find_last_of(L'\\') + 1);
  record += L"setup-ran.txt";

  HANDLE file = CreateFileW(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  char text[1024];
  const int size = WideCharToMultiByte(CP_UTF8, 0, arguments, -1, text, sizeof text - 1, nullptr, nullptr);
  DWORD written = 0;
  if (size > 1) WriteFile(file, text, static_cast<DWORD>(size - 1), &written, nullptr);
  WriteFile(file, "\n", 1, &written, nullptr);
  CloseHandle(file);
  return 0;
}
