// first_paint: the time from starting a program to its main window painted for
// the first time, against the same for a floor program, interleaved run by run
// so that both see the same machine. Prints the medians and the ratio.
//
//   first_paint RUNS TITLE PROGRAM FLOOR_TITLE FLOOR_PROGRAM
//
// Each run starts the program by its full path with CreateProcess and watches
// it from outside, polling every few milliseconds (WaitForInputIdle is no
// guide: under Wine it may return before the first paint or well after it).
// Showing a window gives it and every visible window inside it an update
// region, which its thread's WM_PAINT validates (BeginPaint). So the main
// window counts as painted once
//   - a visible top-level window of that process has the title and no update
//     region left, and
//   - every window visible inside it at that moment has been seen without an
//     update region at least once since,
// timed at the poll that saw the last of them; the run then checks that the
// program's thread answers a sent WM_NULL, i.e. is back in its message loop
// with the paint handlers returned. Each window inside is looked at until it
// is seen painted, not again: later redraws (a figure refreshed on a timer)
// belong to the running program, not to its start. Then the window gets
// WM_CLOSE and the run waits for the process to end, so that the next run
// starts a fresh instance. One unmeasured run of each program comes first, so
// that every measured run finds the files in the page cache.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench_clock.h"

namespace {

constexpr DWORD kTimeoutMs = 60000;
constexpr DWORD kPollMs = 2;

using bench::Median;
using bench::NowMs;

struct WindowSearch {
  DWORD processId;
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != search->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t title[256] = L"";
  GetWindowTextW(window, title, 256);
  if (std::wcscmp(title, search->title) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

HWND VisibleWindow(DWORD processId, const wchar_t* title) {
  WindowSearch search{processId, title, nullptr};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK ListVisibleChild(HWND child, LPARAM parameter) {
  if (IsWindowVisible(child)) reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(child);
  return TRUE;
}

// Drops the windows that no longer wait for WM_PAINT (or are gone).
void DropPainted(std::vector<HWND>& windows) {
  windows.erase(std::remove_if(windows.begin(), windows.end(),
                               [](HWND child) { return !IsWindow(child) || !GetUpdateRect(child, nullptr, FALSE); }),
                windows.end());
}

std::wstring DirectoryOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// One run: milliseconds from CreateProcess to the first paint, or -1.
double Run(const wchar_t* program, const wchar_t* title) {
  std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
  const std::wstring directory = DirectoryOf(program);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const double start = NowMs();
  if (!CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
    std::fprintf(stderr, "first_paint: CreateProcess failed (%lu)\n", GetLastError());
    return -1;
  }
  double painted = -1;
  HWND window = nullptr;
  std::vector<HWND> unpainted;  // the visible windows inside it still to be painted
  bool listed = false;
  while (NowMs() - start < kTimeoutMs) {
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
    if (!window) window = VisibleWindow(process.dwProcessId, title);
    if (window && !GetUpdateRect(window, nullptr, FALSE)) {
      if (!listed) {
        EnumChildWindows(window, ListVisibleChild, reinterpret_cast<LPARAM>(&unpainted));
        listed = true;
      }
      DropPainted(unpainted);
      if (unpainted.empty()) {
        const double seen = NowMs() - start;
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer)) painted = seen;
        break;
      }
    }
    Sleep(kPollMs);
  }
  if (painted < 0) std::fprintf(stderr, "first_paint: no painted window \"%ls\"\n", title);
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "first_paint: the program did not end on WM_CLOSE; terminated\n");
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return painted;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: first_paint RUNS TITLE PROGRAM FLOOR_TITLE FLOOR_PROGRAM\n");
    return 2;
  }
  const int runs = std::max(1, static_cast<int>(std::wcstol(argv[1], nullptr, 10)));
  const wchar_t* title = argv[2];
  const wchar_t* program = argv[3];
  const wchar_t* floorTitle = argv[4];
  const wchar_t* floorProgram = argv[5];
  if (Run(program, title) < 0 || Run(floorProgram, floorTitle) < 0) return 1;
  std::vector<double> measured, floor;
  for (int i = 0; i < runs; ++i) {
    const double one = Run(program, title);
    const double floorOne = Run(floorProgram, floorTitle);
    if (one < 0 || floorOne < 0) return 1;
    measured.push_back(one);
    floor.push_back(floorOne);
  }
  const double median = Median(measured), floorMedian = Median(floor);
  std::printf("%-34s %10s %10s %8s\n", "benchmark", "median ms", "floor ms", "ratio");
  std::wstring name = program;
  name = name.substr(name.find_last_of(L"\\/") + 1);
  name = name.substr(0, name.find_last_of(L'.'));
  std::printf("%-34ls %10.1f %10.1f %8.2f\n", (name + L" first paint vs minimal dialog").c_str(), median,
              floorMedian, median / floorMedian);
  std::printf("runs %d, %ls %.1f..%.1f ms, floor %.1f..%.1f ms\n", runs, name.c_str(),
              *std::min_element(measured.begin(), measured.end()), *std::max_element(measured.begin(), measured.end()),
              *std::min_element(floor.begin(), floor.end()), *std::max_element(floor.begin(), floor.end()));
  return 0;
}
