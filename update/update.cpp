// update.dll: fetches the files the control panel queues, over WinINet, with a
// small progress window. See update.h for the contract of each call.
#include "update/update.h"

#include <commctrl.h>
#include <wininet.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/native_handles.h"
#include "update/shared_state.h"
#include "update/transfer_rules.h"
#include "update/url_policy.h"

namespace {

struct QueuedFile {
  std::string source;     // web address
  std::string localPath;  // system code page
};

// The calls come from the caller's user-interface thread, one at a time.
std::vector<QueuedFile> g_queue;
bool g_hidden = false;
std::uint64_t g_maxFileBytes = kDefaultMaxFileBytes;
HINSTANCE g_instance = nullptr;

constexpr wchar_t kProgressClass[] = L"Tidewarden.Update.Progress";
constexpr wchar_t kProgressTitle[] = L"Tidewarden Update";
constexpr DWORD kConnectTimeoutMs = 15000;
constexpr DWORD kTransferTimeoutMs = 30000;
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT;
constexpr DWORD kMaxAddressChars = 4096;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr int kTextId = 100;
constexpr int kBarId = 101;
constexpr int kAmountId = 102;

std::wstring Widen(const std::string& text, UINT codePage) {
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

std::wstring FileNameOf(const std::wstring& path) {
  std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// What the transfer shares between the caller, its worker thread and the
// progress window. Shared ownership: the worker holds its own reference, so
// the state outlives a caller that leaves before the worker has ended.
struct Transfer {
  std::vector<QueuedFile> files;
  std::uint64_t maxFileBytes = kDefaultMaxFileBytes;
  std::atomic<int> current{0};                 // index of the file being fetched
  std::atomic<unsigned long long> received{0};  // bytes of the current file
  std::atomic<unsigned long long> expected{0};  // its announced length, 0 when unknown
  std::atomic<bool> cancelled{false};
  std::atomic<bool> succeeded{false};
};
using TransferHandOff = SharedHandOff<Transfer>;

// A WinINet session or request, closed with InternetCloseHandle.
struct InternetHandleTraits {
  using Value = HINTERNET;
  static Value None() { return nullptr; }
  static void Close(Value handle) { InternetCloseHandle(handle); }
};
using InternetHandle = platform::Owned<InternetHandleTraits>;

// The address as the policy reads it, when every character is plain ASCII (so
// that what is checked is exactly what WinINet is given); false otherwise.
bool AsciiAddress(const std::wstring& address, std::string* out) {
  std::string ascii;
  for (wchar_t c : address) {
    if (c <= 0 || c > 0x7E) return false;
    ascii += static_cast<char>(c);
  }
  *out = ascii;
  return true;
}

DWORD StatusCode(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return 0;
  return status;
}

// Where a redirection leads, resolved against the address that answered it;
// empty when the answer names nowhere usable.
std::wstring RedirectTarget(HINTERNET request, const std::wstring& from) {
  std::vector<wchar_t> location(kMaxAddressChars + 1, L'\0');
  DWORD size = kMaxAddressChars * sizeof(wchar_t);
  if (!HttpQueryInfoW(request, HTTP_QUERY_LOCATION, location.data(), &size, nullptr) || location[0] == L'\0')
    return std::wstring();
  std::vector<wchar_t> resolved(kMaxAddressChars + 1, L'\0');
  DWORD length = kMaxAddressChars;
  if (!InternetCombineUrlW(from.c_str(), location.data(), resolved.data(), &length, 0)) return std::wstring();
  return std::wstring(resolved.data());
}

// Opens `address` and follows its redirections here rather than inside
// WinINet, so that each address is checked against the policy before anything
// is sent to it: a redirection to plain http on another machine is never
// followed. The request of the final answer, or none.
InternetHandle OpenFollowingRedirects(HINTERNET session, std::wstring address) {
  for (int redirects = 0;; ++redirects) {
    std::string checked;
    WebAddress parts;
    if (!AsciiAddress(address, &checked) || !IsAllowedTransferAddress(checked) || !ParseWebAddress(checked, &parts))
      return InternetHandle();
    DWORD flags = kRequestFlags;
    if (parts.scheme == "https") flags |= INTERNET_FLAG_SECURE;
    InternetHandle request(InternetOpenUrlW(session, address.c_str(), nullptr, 0, flags, 0));
    if (!request || !IsRedirectStatus(StatusCode(request.Get()))) return request;
    if (redirects == kMaxRedirects) return InternetHandle();
    address = RedirectTarget(request.Get(), address);
  }
}

bool FetchOne(HINTERNET session, const QueuedFile& file, Transfer& transfer) {
  transfer.received = 0;
  transfer.expected = 0;
  const std::wstring source = Widen(file.source, CP_ACP);
  const std::wstring localPath = Widen(file.localPath, CP_ACP);
  if (source.empty() || localPath.empty()) return false;

  InternetHandle request = OpenFollowingRedirects(session, source);
  if (!request || StatusCode(request.Get()) != 200) return false;

  wchar_t lengthText[32] = L"";
  DWORD size = sizeof lengthText;
  unsigned long long expected = 0;
  bool lengthKnown = false;
  if (HttpQueryInfoW(request.Get(), HTTP_QUERY_CONTENT_LENGTH, lengthText, &size, nullptr)) {
    wchar_t* end = nullptr;
    expected = std::wcstoull(lengthText, &end, 10);
    lengthKnown = end != lengthText && *end == L'\0';
    if (lengthKnown) transfer.expected = expected;
  }
  // A file announced larger than the cap is not begun.
  if (lengthKnown && !WithinCap(expected, transfer.maxFileBytes)) return false;

  platform::NativeFile local(
      CreateFileW(localPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!local) return false;

  bool complete = false;
  std::vector<char> buffer(64 * 1024);
  unsigned long long received = 0;
  for (;;) {
    if (transfer.cancelled) break;
    DWORD read = 0;
    if (!InternetReadFile(request.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read)) break;
    if (read == 0) {
      complete = !lengthKnown || received == expected;
      break;
    }
    // Nor is one that keeps coming past it.
    if (!WithinCap(received + read, transfer.maxFileBytes)) break;
    DWORD written = 0;
    if (!WriteFile(local.Get(), buffer.data(), read, &written, nullptr) || written != read) break;
    received += read;
    transfer.received = received;
  }
  // Closed here and checked: the close writes the last data out, and a failed
  // close leaves the file incomplete.
  if (!CloseHandle(local.Release())) complete = false;
  if (!complete) DeleteFileW(localPath.c_str());
  return complete;
}

void RunTransfer(Transfer& transfer) {
  InternetHandle session(InternetOpenW(L"Tidewarden Update", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return;
  DWORD timeout = kConnectTimeoutMs;
  InternetSetOptionW(session.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
  timeout = kTransferTimeoutMs;
  InternetSetOptionW(session.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  InternetSetOptionW(session.Get(), INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
  for (std::size_t index = 0; index < transfer.files.size(); ++index) {
    transfer.current = static_cast<int>(index);
    if (!FetchOne(session.Get(), transfer.files[index], transfer)) return;
  }
  transfer.succeeded = true;
}

// The worker owns the reference its context carries until it returns.
DWORD WINAPI TransferThread(void* context) {
  const std::shared_ptr<Transfer> transfer = TransferHandOff::Take(context);
  try {
    RunTransfer(*transfer);
  } catch (...) {
    // A failed transfer; succeeded stays false.
  }
  return 0;
}

// --- The progress window -------------------------------------------------

void ShowProgress(HWND window, const Transfer& transfer) {
  const int index = transfer.current;
  const std::wstring name = FileNameOf(Widen(transfer.files[static_cast<std::size_t>(index)].localPath, CP_ACP));
  wchar_t text[400];
  std::swprintf(text, 400, L"Downloading %ls (%d of %d) ...", name.c_str(), index + 1,
                static_cast<int>(transfer.files.size()));
  SetDlgItemTextW(window, kTextId, text);

  const unsigned long long received = transfer.received;
  const unsigned long long expected = transfer.expected;
  if (expected > 0) {
    std::swprintf(text, 400, L"%llu KB of %llu KB", received / 1024, expected / 1024);
    SendDlgItemMessageW(window, kBarId, PBM_SETPOS, static_cast<WPARAM>(received * 1000 / expected), 0);
  } else {
    std::swprintf(text, 400, L"%llu KB", received / 1024);
  }
  SetDlgItemTextW(window, kAmountId, text);
}

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* transfer = reinterpret_cast<Transfer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_TIMER:
      if (transfer && wParam == kRefreshTimer) ShowProgress(window, *transfer);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL && transfer) {
        transfer->cancelled = true;
        EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
      }
      return 0;
    case WM_CLOSE:
      if (transfer) transfer->cancelled = true;
      return 0;  // the caller destroys the window when the transfer has stopped
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateProgressWindow(HWND owner, Transfer& transfer) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSW windowClass{};
  if (!GetClassInfoW(g_instance, kProgressClass, &windowClass)) {
    windowClass.lpfnWndProc = ProgressProc;
    windowClass.hInstance = g_instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kProgressClass;
    if (!RegisterClassW(&windowClass)) return nullptr;
  }

  RECT frame{0, 0, 380, 120};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  RECT around{};
  if (!owner || !GetWindowRect(owner, &around)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
  const int x = around.left + (around.right - around.left - width) / 2;
  const int y = around.top + (around.bottom - around.top - height) / 2;

  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, kProgressTitle, style, x, y, width, height,
                                owner, nullptr, g_instance, &transfer);
  if (!window) return nullptr;
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  auto child = [&](const wchar_t* kind, const wchar_t* text, DWORD childStyle, int id, int left, int top, int w,
                   int h) {
    HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | childStyle, left, top, w, h, window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_instance, nullptr);
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  };
  child(L"STATIC", L"", SS_LEFT | SS_ENDELLIPSIS, kTextId, 12, 12, 356, 16);
  child(PROGRESS_CLASSW, L"", 0, kBarId, 12, 34, 356, 18);
  child(L"STATIC", L"", SS_LEFT, kAmountId, 12, 58, 240, 16);
  child(L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 288, 84, 80, 24);
  SendDlgItemMessageW(window, kBarId, PBM_SETRANGE32, 0, 1000);
  ShowProgress(window, transfer);
  SetTimer(window, kRefreshTimer, 100, nullptr);
  return window;
}

// Runs the transfer on a worker thread while this thread keeps the progress
// window (and the rest of its windows) painted. The progress window borrows
// this call's reference to the state and is destroyed before the call returns.
bool TransferWithProgress(HWND owner, const std::shared_ptr<Transfer>& shared) {
  Transfer& transfer = *shared;
  void* context = TransferHandOff::Give(shared);
  platform::NativeHandle worker(CreateThread(nullptr, 0, TransferThread, context, 0, nullptr));
  if (!worker) {
    TransferHandOff::Take(context);  // the worker never started: its reference goes back
    return false;
  }
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  HWND window = CreateProgressWindow(owner, transfer);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  if (window) {
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
  }

  bool quit = false;
  WPARAM quitCode = 0;
  for (;;) {
    const HANDLE waited = worker.Get();
    DWORD woken = MsgWaitForMultipleObjects(1, &waited, FALSE, INFINITE, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) break;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Stop and hand the request on to the caller's own loop afterwards.
        quit = true;
        quitCode = message.wParam;
        transfer.cancelled = true;
        continue;
      }
      if (window && IsDialogMessageW(window, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  WaitForSingleObject(worker.Get(), INFINITE);

  // Re-enable the owner first, so that it gets the activation back.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (window) DestroyWindow(window);
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  return transfer.succeeded && !transfer.cancelled;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

extern "C" {

int __stdcall QVIsConnected(void) {
  DWORD how = 0;
  return InternetGetConnectedState(&how, 0) ? 1 : 0;
}

int __stdcall QVClearFiles(void) {
  g_queue.clear();
  return 1;
}

int __stdcall QVAddFile(const char* source, const char* localPath) {
  if (!source || !localPath) return 0;
  try {
    g_queue.push_back(QueuedFile{source, localPath});
    return 1;
  } catch (...) {
    return 0;
  }
}

int __stdcall QVSetOption(const char* name, const char* value) {
  if (!name) return 0;
  try {
    const std::string option = Lower(name);
    if (option == "hidden") g_hidden = value && std::string(value) == "1";
    if (option == "maxbytes") g_maxFileBytes = MaxFileBytesOption(value);
    return 1;
  } catch (...) {
    return 0;
  }
}

int __stdcall QVDownloadFiles(HWND owner) {
  try {
    for (const QueuedFile& file : g_queue)
      if (!IsAllowedTransferAddress(file.source)) return 0;
    if (g_queue.empty()) return 1;
    const auto transfer = std::make_shared<Transfer>();
    transfer->files = g_queue;
    transfer->maxFileBytes = g_maxFileBytes;
    if (g_hidden) {
      RunTransfer(*transfer);
      return transfer->succeeded ? 1 : 0;
    }
    return TransferWithProgress(owner, transfer) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}
