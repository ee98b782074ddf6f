// The floor for the service's CPU figure: a program that does nothing but the
// same 201 ms pass, for the given number of seconds.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  const DWORD seconds = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 60;
  const DWORD start = GetTickCount();
  volatile unsigned passes = 0;
  while (GetTickCount() - start < seconds * 1000) {
    ++passes;
    Sleep(201);
  }
  return 0;
}
