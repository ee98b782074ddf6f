// twdriver commands for the tray monitor: its notification-area entry, the
// shell's messages as a shell would send them, and the pictures and gauge
// drawn by the monitor's own code.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

#include "link/names.h"
#include "resources/resource_twtray.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/driver_windows.h"
#include "tray/gauge.h"
#include "tray/gauge_math.h"
#include "tray/tray_window.h"

namespace driver {
namespace {

HWND TrayWindow(const wchar_t* spec) {
  HWND window = FindWindowOf(spec);
  if (!window) std::fprintf(stderr, "twdriver: no window %ls\n", spec);
  return window;
}

// The shell answers a modify request without changes only for an entry it has.
bool EntryExists(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V3_SIZE;
  data.hWnd = window;
  data.uID = 1;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

int Entry(const wchar_t* spec) {
  HWND window = FindWindowOf(spec);
  std::printf("window %d\nentry %d\nhandle %llx\n", window ? 1 : 0, window && EntryExists(window) ? 1 : 0,
              static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  return 0;
}

// Waits until the entry is there (wanted 1) or gone (0).
int WaitEntry(const wchar_t* spec, int wanted, DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowOf(spec);
    int present = window && EntryExists(window) ? 1 : 0;
    if (present == wanted) {
      std::printf("entry %d\nafter_ms %lu\n", present, GetTickCount() - start);
      return 0;
    }
    if (GetTickCount() - start >= milliseconds) {
      std::printf("entry %d\n", present);
      return 1;
    }
    Sleep(20);
  }
}

// The shell's callback with a mouse message (0x205 right button up, 0x201 left
// button down).
int Notify(const wchar_t* title, UINT mouseMessage) {
  HWND window = TrayWindow(title);
  if (!window) return 1;
  UINT message = RegisterWindowMessageW(kTrayNotifyMessage);
  return PostMessageW(window, message, 1, mouseMessage) ? 0 : 1;
}

// Sends the monitor's own entry away, as a restarted shell would have lost it,
// and prints whether the shell still has it at once ("entry 0|1"): the monitor
// adds it again on its own a few ticks after it finds it gone.
int Forget(const wchar_t* title) {
  HWND window = TrayWindow(title);
  if (!window) return 1;
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V3_SIZE;
  data.hWnd = window;
  data.uID = 1;
  if (!Shell_NotifyIconW(NIM_DELETE, &data)) return 1;
  std::printf("entry %d\n", EntryExists(window) ? 1 : 0);
  return 0;
}

// What a shell that has just started tells every top-level window.
int TaskbarCreated() {
  UINT message = RegisterWindowMessageW(kTaskbarCreatedMessage);
  return PostMessageW(HWND_BROADCAST, message, 0, 0) ? 0 : 1;
}

// A shell that is not ready yet: a window of the shell tray's class, in front of
// the real one, that refuses every notification-area request for a while.
LRESULT CALLBACK RefusingShellProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) return FALSE;
  return DefWindowProcW(window, message, wParam, lParam);
}

int RefusingShell(DWORD milliseconds) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = RefusingShellProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"Shell_TrayWnd";
  if (!RegisterClassW(&windowClass)) return 1;
  HWND shell = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, windowClass.hInstance, nullptr);
  if (!shell) return 1;
  std::printf("in_front %d\n", FindWindowW(L"Shell_TrayWnd", nullptr) == shell ? 1 : 0);
  std::fflush(stdout);
  const DWORD start = GetTickCount();
  for (DWORD now = start; now - start < milliseconds; now = GetTickCount()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - (now - start), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  DestroyWindow(shell);
  return 0;
}

// The monitor's icons, loaded from its executable as it loads them itself.
struct TrayIcons {
  HMODULE module = nullptr;
  HICON base = nullptr;
  HICON busy = nullptr;
  explicit TrayIcons(const wchar_t* twtray) {
    module = LoadLibraryExW(twtray, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return;
    base = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_TWTRAY_BASE), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    busy = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_TWTRAY_BUSY), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  }
  ~TrayIcons() {
    if (base) DestroyIcon(base);
    if (busy) DestroyIcon(busy);
    if (module) FreeLibrary(module);
  }
};

// An icon's 16 x 16 pixels: the colour image and the mask (true: transparent).
struct IconPixels {
  COLORREF colour[16][16];
  bool clear[16][16];
};

bool ReadIcon(HICON icon, IconPixels& out) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return false;
  HDC screen = GetDC(nullptr);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = 16;
  format.bmiHeader.biHeight = -16;  // top-down
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::uint32_t colour[256] = {}, mask[256] = {};
  bool ok = GetDIBits(screen, info.hbmColor, 0, 16, colour, &format, DIB_RGB_COLORS) == 16 &&
            GetDIBits(screen, info.hbmMask, 0, 16, mask, &format, DIB_RGB_COLORS) == 16;
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint32_t c = colour[y * 16 + x];
      out.colour[y][x] = RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
      out.clear[y][x] = (mask[y * 16 + x] & 0xFFFFFF) != 0;
    }
  return ok;
}

// One letter per pixel: '.' transparent, 'W' white, 'G' 'Y' 'M' 'R' the bar's
// colours, 'd' anything else (the number's ink), '!' an opaque pixel where the
// mask is set but the image is not black (it would not leave the screen alone).
char Classify(COLORREF c, bool clear) {
  if (clear) return c == RGB(0, 0, 0) ? '.' : '!';
  if (c == RGB(255, 255, 255)) return 'W';
  if (c == RGB(0, 255, 0)) return 'G';
  if (c == RGB(255, 255, 0)) return 'Y';
  if (c == RGB(255, 0, 255)) return 'M';
  if (c == RGB(255, 0, 0)) return 'R';
  return 'd';
}

// Writes the icon eight times enlarged over a grey chequer as a 24-bit BMP.
void WriteBmp(const wchar_t* path, const IconPixels& pixels) {
  const int scale = 8, side = 16 * scale, row = side * 3;
  std::string image(static_cast<std::size_t>(row) * side, '\0');
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      int px = x / scale, py = y / scale;
      COLORREF c = pixels.colour[py][px];
      if (pixels.clear[py][px]) c = ((x / 4 + y / 4) % 2) ? RGB(170, 170, 170) : RGB(120, 120, 120);
      std::size_t at = static_cast<std::size_t>(side - 1 - y) * row + static_cast<std::size_t>(x) * 3;
      image[at] = static_cast<char>(GetBValue(c));
      image[at + 1] = static_cast<char>(GetGValue(c));
      image[at + 2] = static_cast<char>(GetRValue(c));
    }
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(image.size());
  header.biSize = sizeof header;
  header.biWidth = side;
  header.biHeight = side;
  header.biPlanes = 1;
  header.biBitCount = 24;
  FILE* out = _wfopen(path, L"wb");
  if (!out) return;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&header, sizeof header, 1, out);
  std::fwrite(image.data(), 1, image.size(), out);
  std::fclose(out);
}

// Prints the icon's pixels as "ITEM rowNN ................" lines after an
// "ITEM icon 1" line ("ITEM icon 0" when there is no icon), and saves it as
// ARTDIR\ITEM.bmp when a folder is given.
bool PrintIcon(const wchar_t* item, HICON icon, const wchar_t* artDir) {
  IconPixels pixels{};
  if (!icon || !ReadIcon(icon, pixels)) {
    std::printf("%ls icon 0\n", item);
    return false;
  }
  std::printf("%ls icon 1\n", item);
  for (int y = 0; y < 16; ++y) {
    std::printf("%ls row%02d ", item, y);
    for (int x = 0; x < 16; ++x) std::putchar(Classify(pixels.colour[y][x], pixels.clear[y][x]));
    std::putchar('\n');
  }
  if (artDir) {
    std::wstring path = std::wstring(artDir) + L"\\" + item + L".bmp";
    for (wchar_t& c : path)
      if (c == L'/') c = L'-';
    WriteBmp(path.c_str(), pixels);
  }
  return true;
}

// The pictures the monitor would show: each ITEM is "busy" (the busy icon) or
// "V/T", the gauge for V MB available of T MB.
}  // namespace

int TrayIconsCommand(const Args& args) {
  TrayIcons icons(args.Text(0));
  if (!icons.base) return 1;
  const wchar_t* artDir = std::wcscmp(args.Text(1), L"-") == 0 ? nullptr : args.Text(1);
  int rc = 0;
  for (std::size_t i = 2; i < args.Count(); ++i) {
    const wchar_t* item = args.Text(i);
    if (std::wcscmp(item, L"busy") == 0) {
      if (!PrintIcon(item, icons.busy, artDir)) rc = 1;
      continue;
    }
    wchar_t* slash = nullptr;
    const std::int32_t available = std::wcstol(item, &slash, 10);
    const std::int32_t total = *slash == L'/' ? std::wcstol(slash + 1, nullptr, 10) : 0;
    HICON icon = CGauge::DrawGauge(available, total, icons.base);
    if (!PrintIcon(item, icon, artDir)) rc = 1;
    if (icon) DestroyIcon(icon);
  }
  return rc;
}

namespace {

bool SamePixels(const IconPixels& a, const IconPixels& b) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (a.clear[y][x] != b.clear[y][x] || (!a.clear[y][x] && a.colour[y][x] != b.colour[y][x])) return false;
  return true;
}

}  // namespace

// The monitor's gauge cache fed one value after another, as its timer feeds it
// samples. "T=TOTAL" sets the total for the values after it. First the fonts as
// the gauge measured them ("style S advance A0..A9 BLANK MINUS overhang O"),
// then per value "step V TOTAL shown TEXT redrawn R own_pixels P changed C": the
// characters the picture holds (blanks as '_'), whether the cache drew a new icon, whether the
// icon it returned has exactly the pixels of that value's own drawing (an icon
// kept from another value must look the same), and whether its pixels differ
// from the icon returned for the value before.
int GaugeCacheCommand(const Args& args) {
  TrayIcons icons(args.Text(0));
  if (!icons.base) return 1;
  CGauge gauge;
  gauge.SetReady(icons.base, icons.busy);
  for (int style = 0; style < kGaugeTextStyles; ++style) {
    const GaugeFontMetrics& metrics = gauge.FontMetrics()[style];
    std::printf("style %d advance", style);
    for (int advance : metrics.advance) std::printf(" %d", advance);
    std::printf(" overhang %d\n", metrics.leftOverhang);
  }
  IconPixels last{};
  bool haveLast = false;
  int rc = 0;
  for (std::size_t i = 1; i < args.Count(); ++i) {
    const wchar_t* item = args.Text(i);
    if (std::wcsncmp(item, L"T=", 2) == 0) {
      gauge.SetTotal(std::wcstol(item + 2, nullptr, 10));
      continue;
    }
    const std::int32_t value = std::wcstol(item, nullptr, 10);
    const std::uint32_t before = gauge.Redraws();
    HICON shown = gauge.GaugeIcon(value);
    const ui::Icon own(CGauge::DrawGauge(value, gauge.TotalMB(), icons.base));
    IconPixels shownPixels{}, ownPixels{};
    if (!shown || !own || !ReadIcon(shown, shownPixels) || !ReadIcon(own.Get(), ownPixels)) {
      std::printf("step %d %d failed\n", static_cast<int>(value), static_cast<int>(gauge.TotalMB()));
      rc = 1;
      continue;
    }
    const GaugePicture picture = GaugePictureFor(value, gauge.TotalMB(), gauge.FontMetrics());
    std::wstring text(picture.text, static_cast<std::size_t>(picture.length));
    for (wchar_t& c : text)
      if (c == L' ') c = L'_';  // one field
    std::printf("step %d %d shown %ls redrawn %d own_pixels %d changed %d\n", static_cast<int>(value),
                static_cast<int>(gauge.TotalMB()), text.c_str(),
                gauge.Redraws() != before ? 1 : 0, SamePixels(shownPixels, ownPixels) ? 1 : 0,
                haveLast && !SamePixels(shownPixels, last) ? 1 : 0);
    last = shownPixels;
    haveLast = true;
  }
  return rc;
}

namespace {

// One monitor's gauge cache on its own thread: a few drawings to warm up, then
// (after the go event) redraws with a changing value each time, each destroying
// the icon before; then it waits, its last icon still cached, until it may end.
constexpr int kWarmUpRedraws = 50;

// The n-th value of a sequence whose every step changes the picture: three
// digits, all of which the icon shows, going round from 999 to 100.
std::int32_t NewPicture(std::int32_t n) { return 100 + n % 900; }

struct RedrawWork {
  HICON base = nullptr, busy = nullptr;
  int redraws = 0;
  std::int32_t firstValue = 0;
  HANDLE warm = nullptr, go = nullptr, done = nullptr, end = nullptr;
  int failed = 0;
  std::uint32_t drawn = 0;
};

DWORD WINAPI Redraw(LPVOID parameter) {
  auto* work = static_cast<RedrawWork*>(parameter);
  CGauge gauge;
  gauge.TakeTotal();
  gauge.SetReady(work->base, work->busy);
  // The first drawings, made by all threads at once, make what the system keeps
  // for them (a thread's objects, a screen context for each thread drawing).
  std::int32_t value = work->firstValue;
  for (int i = 0; i < kWarmUpRedraws; ++i)
    if (!gauge.GaugeIcon(NewPicture(value++))) ++work->failed;
  SetEvent(work->warm);
  WaitForSingleObject(work->go, INFINITE);
  const std::uint32_t warmedUp = gauge.Redraws();
  for (int i = 0; i < work->redraws; ++i)
    if (!gauge.GaugeIcon(NewPicture(value++))) ++work->failed;
  work->drawn = gauge.Redraws() - warmedUp;
  SetEvent(work->done);
  WaitForSingleObject(work->end, INFINITE);
  return 0;
}

}  // namespace

// Redraws the gauge through the monitor's cache with a changing value each time
// and compares the process's GDI object count before and after, each cache
// holding one icon at both counts. The redraws are shared among a few threads,
// each with its own cache: most of a drawing's time is spent waiting for the
// system, not computing.
int GdiRedrawsCommand(const Args& args) {
  const int redraws = static_cast<int>(args.Number(1));
  TrayIcons icons(args.Text(0));
  if (!icons.base) return 1;
  {
    CGauge gauge;
    gauge.TakeTotal();
    gauge.SetReady(icons.base, icons.busy);
    HICON first = gauge.GaugeIcon(1);
    const bool same = first && gauge.GaugeIcon(1) == first && gauge.Redraws() == 1;
    std::printf("same_value_same_icon %d\n", same ? 1 : 0);
  }

  constexpr int kThreads = 4;
  RedrawWork work[kThreads];
  HANDLE threads[kThreads], warm[kThreads], done[kThreads];
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (int t = 0; t < kThreads; ++t) {
    work[t].base = icons.base;
    work[t].busy = icons.busy;
    work[t].redraws = redraws / kThreads + (t < redraws % kThreads ? 1 : 0);
    work[t].firstValue = 2 + t * (redraws + kWarmUpRedraws);
    work[t].warm = warm[t] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    work[t].done = done[t] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    work[t].go = go;
    work[t].end = end;
    threads[t] = CreateThread(nullptr, 0, Redraw, &work[t], 0, nullptr);
  }
  WaitForMultipleObjects(kThreads, warm, TRUE, INFINITE);
  const long before = OwnGdiObjects();
  SetEvent(go);
  WaitForMultipleObjects(kThreads, done, TRUE, INFINITE);
  const long after = OwnGdiObjects();
  SetEvent(end);
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);

  int failed = 0;
  std::uint32_t drawn = 0;
  for (int t = 0; t < kThreads; ++t) {
    failed += work[t].failed;
    drawn += work[t].drawn;
    CloseHandle(threads[t]);
    CloseHandle(warm[t]);
    CloseHandle(done[t]);
  }
  CloseHandle(go);
  CloseHandle(end);
  std::printf("redraws %u\nfailed %d\nbefore %ld\nafter %ld\n", drawn, failed, before, after);
  return 0;
}

int TrayEntryCommand(const Args& args) { return Entry(args.Text(0)); }

int TrayWaitEntryCommand(const Args& args) {
  return WaitEntry(args.Text(0), static_cast<int>(args.Number(1)), static_cast<DWORD>(args.Number(2, 5000)));
}

int TrayNotifyCommand(const Args& args) { return Notify(args.Text(0), static_cast<UINT>(args.Number(1))); }
int TrayForgetCommand(const Args& args) { return Forget(args.Text(0)); }
int TaskbarCreatedCommand(const Args&) { return TaskbarCreated(); }
int RefusingShellCommand(const Args& args) { return RefusingShell(static_cast<DWORD>(args.Number(0))); }

}  // namespace driver
