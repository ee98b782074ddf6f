// twdriver commands that watch the real tray monitor and control panel for
// leaks: they drive many timer ticks and repaints into the running program and
// count its GDI objects and kernel handles from outside, before and after.
//
// Counting another process under Wine:
// - GDI objects: GetGuiResources answers 0, so the target's GDI handle table is
//   read instead (its address in the target's process environment block,
//   entries of 24 bytes whose type byte is 0 when free).
// - Kernel handles: GetProcessHandleCount succeeds but answers 0; the system's
//   handle list (SystemExtendedHandleInformation) names the owner of every
//   handle and is counted instead.
// Both ways are checked on the driver's own process first (a known number of
// objects made and counted), so that a count that cannot move fails the command
// instead of passing it.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "link/mutex_probe.h"
#include "link/names.h"
#include "resources/resource_tw.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/driver_windows.h"
#include "tray/tray_window.h"

namespace driver {
namespace {

using QueryProcess = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
using QuerySystem = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr int kGdiTableEntries = 0x10000;

template <typename Function>
Function NtdllEntry(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

struct GdiEntry {
  std::uint64_t object;
  std::uint32_t owner;
  std::uint16_t unique;
  std::uint8_t type;
  std::uint8_t flags;
  std::uint64_t user;
};
static_assert(sizeof(GdiEntry) == 24, "GDI handle entry");

// What the count of a process's GDI objects came from.
enum class GdiSource { None, GuiResources, HandleTable };

const char* SourceName(GdiSource source) {
  switch (source) {
    case GdiSource::GuiResources:
      return "GetGuiResources";
    case GdiSource::HandleTable:
      return "handle-table";
    default:
      return "none";
  }
}

// A process opened for counting: its GDI objects and its kernel handles.
class ProcessCounter {
 public:
  explicit ProcessCounter(DWORD pid)
      : m_pid(pid), m_process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid)) {
    if (!m_process) std::fprintf(stderr, "OpenProcess(%lu) failed: %lu\n", pid, GetLastError());
  }
  ~ProcessCounter() {
    if (m_process) CloseHandle(m_process);
  }
  ProcessCounter(const ProcessCounter&) = delete;
  ProcessCounter& operator=(const ProcessCounter&) = delete;

  explicit operator bool() const { return m_process != nullptr; }
  GdiSource Source() const { return m_source; }

  // The process's GDI objects, or -1 when they cannot be counted.
  long GdiObjects() {
    if (DWORD counted = GetGuiResources(m_process, GR_GDIOBJECTS)) {
      m_source = GdiSource::GuiResources;
      return static_cast<long>(counted);
    }
    const GdiEntry* table = TableAddress();
    if (!table) return -1;
    m_entries.resize(kGdiTableEntries);
    SIZE_T read = 0;
    if (!ReadProcessMemory(m_process, table, m_entries.data(), m_entries.size() * sizeof(GdiEntry), &read) ||
        read != m_entries.size() * sizeof(GdiEntry)) {
      std::fprintf(stderr, "ReadProcessMemory of the GDI handle table failed: %lu\n", GetLastError());
      return -1;
    }
    m_source = GdiSource::HandleTable;
    return static_cast<long>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const GdiEntry& entry) { return entry.type != 0; }));
  }

  // The process's kernel handles in the system's handle list, or -1.
  long KernelHandles() {
    static const auto query = NtdllEntry<QuerySystem>("NtQuerySystemInformation");
    if (!query) return -1;
    if (m_handleList.empty()) m_handleList.resize(1 << 20);
    LONG status;
    ULONG needed = 0;
    while ((status = query(kSystemExtendedHandleInformation, m_handleList.data(),
                           static_cast<ULONG>(m_handleList.size()), &needed)) == kInfoLengthMismatch)
      m_handleList.resize(std::max<std::size_t>(m_handleList.size() * 2, needed));
    if (status != 0) {
      std::fprintf(stderr, "NtQuerySystemInformation(SystemExtendedHandleInformation) failed: 0x%lx\n",
                   static_cast<unsigned long>(status));
      return -1;
    }
    // The list: a count and a reserved word, then one entry per handle.
    struct HandleEntry {
      PVOID object;
      ULONG_PTR pid;
      ULONG_PTR handle;
      ULONG access;
      USHORT creatorBackTrace;
      USHORT objectType;
      ULONG attributes;
      ULONG reserved;
    };
    const auto count = *reinterpret_cast<const ULONG_PTR*>(m_handleList.data());
    const auto* entries = reinterpret_cast<const HandleEntry*>(m_handleList.data() + 2 * sizeof(ULONG_PTR));
    long owned = 0;
    for (ULONG_PTR i = 0; i < count; ++i)
      if (entries[i].pid == m_pid) ++owned;
    return owned;
  }

 private:
  // Where the process keeps its GDI handle table (read from its environment block).
  const GdiEntry* TableAddress() {
#ifdef _WIN64
    const std::size_t tableOffset = 0xF8;
#else
    const std::size_t tableOffset = 0x94;
#endif
    static const auto query = NtdllEntry<QueryProcess>("NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION basic{};
    if (!query || query(m_process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0) {
      std::fputs("NtQueryInformationProcess(ProcessBasicInformation) failed\n", stderr);
      return nullptr;
    }
    const GdiEntry* table = nullptr;
    SIZE_T read = 0;
    if (!ReadProcessMemory(m_process, reinterpret_cast<const char*>(basic.PebBaseAddress) + tableOffset, &table,
                           sizeof table, &read) ||
        !table) {
      std::fprintf(stderr, "no GDI handle table in the process environment block: %lu\n", GetLastError());
      return nullptr;
    }
    return table;
  }

  DWORD m_pid;
  HANDLE m_process;
  GdiSource m_source = GdiSource::None;
  std::vector<GdiEntry> m_entries;
  std::vector<char> m_handleList;
};

// The counts of a program between ticks. The program's own timers go on
// running, and one may be in the middle of a drawing (its objects made but not
// yet deleted) or of a service query while the count is taken: the smallest of a
// few reads, each after the program has answered a message, leaves such
// passing objects out. A leaked object is in every read.
struct Counts {
  long gdi = -1;
  long handles = -1;
};

Counts Settled(ProcessCounter& counter, HWND window) {
  Counts least;
  for (int read = 0; read < 3; ++read) {
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
    const long gdi = counter.GdiObjects();
    const long handles = counter.KernelHandles();
    if (gdi < 0 || handles < 0) return Counts{};
    least.gdi = least.gdi < 0 ? gdi : std::min(least.gdi, gdi);
    least.handles = least.handles < 0 ? handles : std::min(least.handles, handles);
  }
  return least;
}

// Both counts must follow objects made and destroyed in this very process:
// otherwise a flat count would prove nothing.
bool CountsMove() {
  ProcessCounter self(GetCurrentProcessId());
  if (!self) return false;
  constexpr int kMade = 10;
  const long gdiBefore = self.GdiObjects(), handlesBefore = self.KernelHandles();
  HGDIOBJ pens[kMade];
  HANDLE events[kMade];
  for (int i = 0; i < kMade; ++i) {
    pens[i] = CreatePen(PS_SOLID, 1, RGB(i, 0, 0));
    events[i] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  const long gdiWith = self.GdiObjects(), handlesWith = self.KernelHandles();
  for (int i = 0; i < kMade; ++i) {
    DeleteObject(pens[i]);
    CloseHandle(events[i]);
  }
  const long gdiAfter = self.GdiObjects(), handlesAfter = self.KernelHandles();
  const bool gdiMoves = gdiBefore >= 0 && gdiWith - gdiBefore == kMade && gdiAfter == gdiBefore;
  const bool handlesMove = handlesBefore >= 0 && handlesWith - handlesBefore == kMade && handlesAfter == handlesBefore;
  std::printf("gdi_source %s\ngdi_count_follows %d\nhandle_count_follows %d\n", SourceName(self.Source()),
              gdiMoves ? 1 : 0, handlesMove ? 1 : 0);
  if (!gdiMoves)
    std::fprintf(stderr, "GDI objects of this process: %ld, %ld with %d pens, %ld after\n", gdiBefore, gdiWith, kMade,
                 gdiAfter);
  if (!handlesMove)
    std::fprintf(stderr, "handles of this process: %ld, %ld with %d events, %ld after\n", handlesBefore, handlesWith,
                 kMade, handlesAfter);
  return gdiMoves && handlesMove;
}

bool Tick(HWND window, UINT_PTR timer) {
  return SendMessageTimeoutW(window, WM_TIMER, timer, 0, SMTO_NORMAL, 10000, nullptr) != 0;
}

// Moves the available physical memory by tens of MB: a block of committed and
// touched pages, held and given back in turn.
class MemoryMover {
 public:
  static constexpr SIZE_T kBytes = 64u << 20;
  ~MemoryMover() {
    if (m_block) VirtualFree(m_block, 0, MEM_RELEASE);
  }
  void Flip() {
    if (m_block) {
      VirtualFree(m_block, 0, MEM_RELEASE);
      m_block = nullptr;
    } else if ((m_block = static_cast<char*>(VirtualAlloc(nullptr, kBytes, MEM_COMMIT, PAGE_READWRITE)))) {
      for (SIZE_T at = 0; at < kBytes; at += 4096) m_block[at] = 1;
    }
  }

 private:
  char* m_block = nullptr;
};

// The available memory in MB as a program sees it now.
std::uint64_t AvailableMB() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatusEx(&status);
  return status.ullAvailPhys >> 20;
}

void PrintCounts(const char* when, const Counts& counts) {
  std::printf("gdi_%s %ld\nhandles_%s %ld\n", when, counts.gdi, when, counts.handles);
}

// The tray monitor: each tick is its timer (id 1) sent to its window.
// - Every sixteenth tick is sent while this driver holds the squeeze mutex: the
//   monitor shows the busy picture and, on the next tick, the gauge again; both
//   changes go to the shell.
// - Wine keeps a memory status for one second in each process, so the gauge
//   can show a new number at most once a second: the driver moves the available
//   memory by 64 MB every second, and the gauge is drawn anew each time.
// - Every twelfth tick the monitor asks the service manager for the service's
//   state.
int TrayTicks(const wchar_t* spec, int warmUp, int ticks) {
  constexpr int kBusyEvery = 16, kDisplayChangeEvery = 200;
  HWND window = FindWindowOf(spec);
  if (!window) {
    std::fprintf(stderr, "twdriver: no window %ls\n", spec);
    return 1;
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (!CountsMove()) return 1;
  ProcessCounter counter(pid);
  if (!counter) return 1;

  MemoryMover mover;
  DWORD lastMove = GetTickCount();
  std::uint64_t seenMB = AvailableMB();
  const LPARAM screen = MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  int failed = 0, busyTicks = 0, availableChanges = 0;
  auto run = [&](int count) {
    for (int i = 0; i < count; ++i) {
      if (GetTickCount() - lastMove >= 1000) {
        mover.Flip();
        lastMove = GetTickCount();
      }
      HANDLE squeeze = i % kBusyEvery == 0 ? CreateMutexW(nullptr, FALSE, kSqueezeMutexName) : nullptr;
      if (squeeze) ++busyTicks;
      // Now and then a display change: the gauge drops its drawing objects
      // and makes them again at its next drawing.
      if (i % kDisplayChangeEvery == kDisplayChangeEvery - 1) {
        if (!SendMessageTimeoutW(window, WM_DISPLAYCHANGE, 32, screen, SMTO_NORMAL, 5000, nullptr)) ++failed;
      }
      if (!Tick(window, CTrayWindow::kTimerId)) ++failed;
      if (squeeze) CloseHandle(squeeze);
      const std::uint64_t nowMB = AvailableMB();
      if (nowMB != seenMB) ++availableChanges;
      seenMB = nowMB;
    }
  };

  const DWORD start = GetTickCount();
  run(warmUp);
  const Counts before = Settled(counter, window);
  busyTicks = availableChanges = 0;
  run(ticks);
  const Counts after = Settled(counter, window);
  std::printf("pid %lu\nwarm_up %d\nticks %d\nfailed %d\nbusy_ticks %d\navailable_changes %d\nelapsed_ms %lu\n", pid,
              warmUp, ticks, failed, busyTicks, availableChanges, GetTickCount() - start);
  PrintCounts("before", before);
  PrintCounts("after", after);
  return before.gdi < 0 || after.gdi < 0 ? 1 : 0;
}

// The control panel with a page in front. Each tick is the page's sampling
// timer (id 1) sent to the page; what it changed (the chart, the texts and bars)
// is then painted at once, before the next tick. The sample also draws the
// meter and, every fourth time, asks the service manager for the service's
// state (the slowest part of a tick under Wine: some 30 ms). Every tenth tick
// the countdown timer (id 2) goes to the main window too and the page is
// repainted whole (background, decoration, meter); every two hundredth tick the
// page's button is pressed, which sets the countdown back as any user action
// does and so keeps the program open, and the whole main window is repainted
// with every child.
int PanelTicks(const wchar_t* spec, int warmUp, int ticks) {
  constexpr UINT_PTR kSampleTimer = 1, kCountdownTimer = 2;
  constexpr int kPageEvery = 10, kWindowEvery = 200;
  HWND page = FindWindowOf(spec);
  HWND main = page ? GetParent(page) : nullptr;
  if (!page || !IsWindowVisible(page)) {
    std::fprintf(stderr, "twdriver: %ls is not in front\n", spec);
    return 1;
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  if (!CountsMove()) return 1;
  ProcessCounter counter(pid);
  if (!counter) return 1;

  int failed = 0, pageRepaints = 0, windowRepaints = 0;
  auto repaint = [&](HWND window, UINT flags) {
    if (!RedrawWindow(window, nullptr, nullptr, flags)) ++failed;
  };
  auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
    if (!SendMessageTimeoutW(main, message, wParam, lParam, SMTO_NORMAL, 10000, nullptr)) ++failed;
  };
  const LPARAM screen = MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  auto run = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const bool whole = i % kWindowEvery == 0;
      if (whole) {
        // Another page in front and back, and a display change in between:
        // the skin's kept bitmaps are dropped and made again, never added to.
        send(WM_COMMAND, MAKEWPARAM(ID_PAGE_OPTIMIZE, BN_CLICKED), 0);
        send(WM_DISPLAYCHANGE, 32, screen);
        send(WM_COMMAND, MAKEWPARAM(ID_PAGE_STATUS, BN_CLICKED), 0);
      }
      if (!Tick(page, kSampleTimer)) ++failed;
      if (i % kPageEvery == 0 && !Tick(main, kCountdownTimer)) ++failed;
      if (whole) {
        repaint(main, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ++windowRepaints;
      } else if (i % kPageEvery == 0) {
        repaint(page, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
        ++pageRepaints;
      }
      repaint(main, RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
  };

  const DWORD start = GetTickCount();
  run(warmUp);
  const Counts before = Settled(counter, main);
  pageRepaints = windowRepaints = 0;
  run(ticks);
  const Counts after = Settled(counter, main);
  std::printf(
      "pid %lu\nwarm_up %d\nticks %d\nfailed %d\npage_repaints %d\nwindow_repaints %d\nelapsed_ms %lu\n"
      "still_open %d\n",
      pid, warmUp, ticks, failed, pageRepaints, windowRepaints, GetTickCount() - start, IsWindow(main) ? 1 : 0);
  PrintCounts("before", before);
  PrintCounts("after", after);
  return before.gdi < 0 || after.gdi < 0 ? 1 : 0;
}

}  // namespace

long OwnGdiObjects() { return ProcessCounter(GetCurrentProcessId()).GdiObjects(); }

int LeaksTrayCommand(const Args& args) {
  return TrayTicks(args.Text(0), static_cast<int>(args.Number(1)), static_cast<int>(args.Number(2)));
}

int LeaksPanelCommand(const Args& args) {
  return PanelTicks(args.Text(0), static_cast<int>(args.Number(1)), static_cast<int>(args.Number(2)));
}

}  // namespace driver
