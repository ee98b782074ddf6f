#include "ui/window.h"

#include <unordered_map>

namespace ui {

namespace {

// Points at the local message of RunModalLoop, so it must not be kept after the handler returns;
// null while no such loop is handling one.
const MSG* g_currentMessage = nullptr;

// The window objects of this process by handle and, for each control an object
// subclassed, the procedure it had before. Messages of a window come to the
// thread that made it; the lock is for look-ups from other threads.
class WindowTable {
 public:
  struct Entry {
    Wnd* object = nullptr;
    WNDPROC previous = nullptr;
  };

  WindowTable() { InitializeCriticalSection(&m_lock); }

  Entry Find(HWND window) {
    Lock lock(m_lock);
    const auto found = m_entries.find(window);
    return found == m_entries.end() ? Entry{} : found->second;
  }
  void SetObject(HWND window, Wnd* object) {
    Lock lock(m_lock);
    m_entries[window].object = object;
  }
  void SetPrevious(HWND window, WNDPROC previous) {
    Lock lock(m_lock);
    m_entries[window].previous = previous;
  }
  // The object lets go of the window; the entry stays while a procedure to
  // pass messages on to is still needed.
  void ClearObject(HWND window, const Wnd* object) {
    Lock lock(m_lock);
    const auto found = m_entries.find(window);
    if (found == m_entries.end() || found->second.object != object) return;
    found->second.object = nullptr;
    if (!found->second.previous) m_entries.erase(found);
  }
  void Forget(HWND window) {
    Lock lock(m_lock);
    m_entries.erase(window);
  }

 private:
  class Lock {
   public:
    explicit Lock(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~Lock() { LeaveCriticalSection(&m_section); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    CRITICAL_SECTION& m_section;
  };

  CRITICAL_SECTION m_lock;
  std::unordered_map<HWND, Entry> m_entries;
};

// Made once and never destroyed: windows may still get messages while the
// program's static objects are torn down.
WindowTable& Table() {
  static WindowTable* table = new WindowTable();
  return *table;
}

// Makes a message the current one for as long as the loop handles it.
class CurrentMessageScope {
 public:
  // Keeping the previous pointer lets scopes nest: a modal loop started inside a handler restores
  // the outer message when it ends.
  explicit CurrentMessageScope(const MSG* message) : m_previous(g_currentMessage) { g_currentMessage = message; }
  ~CurrentMessageScope() { g_currentMessage = m_previous; }

 private:
  const MSG* m_previous;
};

// Messages whose result a dialog procedure returns itself instead of through
// DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
  switch (message) {
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM:
      return true;
    default:
      return false;
  }
}

}  // namespace

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

const MSG* CurrentMessage() { return g_currentMessage; }

// ---------------------------------------------------------------------------

Wnd::~Wnd() { DetachHandle(); }

Wnd* Wnd::FromHandle(HWND window) { return window ? Table().Find(window).object : nullptr; }

void Wnd::AttachHandle(HWND window) {
  m_hwnd = window;
  Table().SetObject(window, this);
}

void Wnd::DetachHandle() {
  if (m_hwnd) Table().ClearObject(m_hwnd, this);
  m_hwnd = nullptr;
}

bool WalkPreTranslateTree(HWND stop, MSG* message) {
  // Climbs from the message's target through its parents, so a child's hook runs before its
  // dialog's, and the first to return true consumes the message. A thread message has a null
  // window and reaches no hook.
  for (HWND window = message->hwnd; window; window = GetParent(window)) {
    if (Wnd* object = Wnd::FromHandle(window)) {
      if (object->PreTranslateMessage(message)) return true;
    }
    if (window == stop) break;
  }
  return false;
}

void CenterOnScreen(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  RECT area;
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor))
    area = monitor.rcWork;
  else
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // In a work area from 0 to 1920, a window 400 wide goes to x = 760. One 2000 wide would go to
  // -40 and is moved to 0 below, which keeps its top left corner on screen.
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------

Control::~Control() { Detach(); }

bool Control::Attach(HWND window) {
  if (!window || m_hwnd) return false;
  const WindowTable::Entry entry = Table().Find(window);
  if (entry.object) return false;  // another object has it
  if (entry.previous) {
    // An earlier object's procedure is still in place, passing messages on
    // (something subclassed the control after it): this object takes over.
    m_previousProc = entry.previous;
  } else {
    const LONG_PTR previous =
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Control::SubclassProc));
    if (!previous) return false;  // not a window of this process
    m_previousProc = reinterpret_cast<WNDPROC>(previous);
    Table().SetPrevious(window, m_previousProc);
  }
  AttachHandle(window);
  OnAttached();
  return true;
}

HWND Control::Create(const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle, int x, int y,
                     int width, int height, HWND parent, UINT id) {
  HWND window = CreateWindowExW(exStyle, windowClass, text, style, x, y, width, height, parent,
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), Instance(), nullptr);
  // The caller gets either an attached control or null, never a window without its object.
  if (window && !Attach(window)) {
    ::DestroyWindow(window);
    return nullptr;
  }
  return window;
}

void Control::Detach() {
  if (!m_hwnd) return;
  HWND window = m_hwnd;
  // The control's own procedure goes back only while nothing subclassed it
  // after this object; otherwise this procedure stays and passes messages on.
  if (GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Control::SubclassProc) &&
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previousProc)))
    Table().SetPrevious(window, nullptr);
  DetachHandle();
  m_previousProc = nullptr;
}

LRESULT Control::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return Default(message, wParam, lParam); }

LRESULT Control::Default(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(m_previousProc, m_hwnd, message, wParam, lParam);
}

LRESULT CALLBACK Control::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WindowTable::Entry entry = Table().Find(window);
  if (!entry.previous) return DefWindowProcW(window, message, wParam, lParam);
  // Only controls are entered with a procedure to pass messages on to.
  Control* control = static_cast<Control*>(entry.object);
  if (message == WM_NCDESTROY) {
    const LRESULT result = CallWindowProcW(entry.previous, window, message, wParam, lParam);
    if (control && control->m_hwnd == window) control->Detach();
    Table().Forget(window);
    return result;
  }
  if (!control) return CallWindowProcW(entry.previous, window, message, wParam, lParam);
  try {
    return control->WindowProc(message, wParam, lParam);
  } catch (...) {
    return CallWindowProcW(entry.previous, window, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------

Dialog::~Dialog() { DestroyWindow(); }

// Makes a modeless dialog behave as a modal one: the owner is disabled, the loop runs until
// EndDialog, and then the window is destroyed. Returns EndDialog's result, or -1 when the window
// cannot be made or the loop ends in another way.
INT_PTR Dialog::DoModal(HWND owner) {
  m_modal = true;
  // Reset before creation, since OnInitDialog may already call EndDialog; the dialog is then not
  // shown here and the loop body does not run.
  m_endModal = false;
  m_result = -1;
  HWND window = CreateDialogParamW(Instance(), MAKEINTRESOURCEW(m_templateId), owner, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
  if (!window) {
    m_modal = false;
    return -1;
  }
  // An owner that was already disabled is left alone, and so is not enabled by mistake afterwards.
  const bool disableOwner = owner && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, FALSE);
  // Like the system's own modal dialogs: shown once initialised.
  if (!m_endModal && !(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE)) ShowWindow(window, SW_SHOW);
  if (!m_endModal) {
    // The dialog takes the activation and, unless initialisation placed it,
    // the keyboard focus on its first tab stop: keys go to the modal window.
    if (GetActiveWindow() != window) SetActiveWindow(window);
    HWND focus = GetFocus();
    if (focus != window && !IsChild(window, focus)) {
      if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE)) SetFocus(first);
    }
  }
  RunModalLoop();
  // The owner is enabled before the dialog goes away, because a disabled window cannot take the
  // activation and the system could pass it to another program.
  if (disableOwner) EnableWindow(owner, TRUE);
  if (owner && GetActiveWindow() == window) SetActiveWindow(owner);
  ::DestroyWindow(window);
  m_modal = false;
  return m_result;
}

void Dialog::RunModalLoop() {
  MSG message;
  while (!m_endModal) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // The quit message is posted again so that the loop outside this one ends too.
      PostQuitMessage(static_cast<int>(message.wParam));
      m_result = -1;
      break;
    }
    if (got == -1) break;
    CurrentMessageScope scope(&message);
    if (WalkPreTranslateTree(m_hwnd, &message)) continue;
    // IsDialogMessageW dispatches what it handles, so such a message must not be dispatched a
    // second time.
    if (m_hwnd && IsDialogMessageW(m_hwnd, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool Dialog::Create(HWND parent) {
  m_modal = false;
  return CreateDialogParamW(Instance(), MAKEINTRESOURCEW(m_templateId), parent, DialogProc,
                            reinterpret_cast<LPARAM>(this)) != nullptr;
}

void Dialog::EndDialog(INT_PTR result) {
  m_result = result;
  if (m_modal) {
    // Only the flag is set here; DoModal destroys the window itself, after it has enabled the
    // owner.
    m_endModal = true;
    // Wake the loop in case nothing else is queued.
    if (m_hwnd) PostMessageW(m_hwnd, WM_NULL, 0, 0);
  } else {
    DestroyWindow();
  }
}

void Dialog::DestroyWindow() {
  // DialogProc clears m_hwnd on WM_NCDESTROY, so a repeated call does nothing.
  if (m_hwnd) ::DestroyWindow(m_hwnd);
}

INT_PTR CALLBACK Dialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Dialog* self = reinterpret_cast<Dialog*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->AttachHandle(window);
  }
  Dialog* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG has stored the object; they get
  // default handling.
  if (!self || self->m_hwnd != window) return FALSE;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, DWLP_USER, 0);
    self->DetachHandle();
    return FALSE;
  }
  LRESULT result = 0;
  bool handled = false;
  try {
    handled = self->Dispatch(message, wParam, lParam, result);
  } catch (...) {
    handled = false;
  }
  if (!handled) return FALSE;
  if (ReturnsDirectly(message)) return static_cast<INT_PTR>(result);
  SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
  return TRUE;
}

bool Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_INITDIALOG:
      OnCreate();
      result = OnInitDialog();
      return true;
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      const WORD code = HIWORD(wParam);
      HWND control = reinterpret_cast<HWND>(lParam);
      // The virtual handler comes first, so a derived dialog can take over OK and Cancel by
      // returning true.
      if (OnCommand(id, code, control)) return true;
      // A null control covers commands from menus and accelerators; an accelerator's code is 1,
      // not BN_CLICKED, which is 0.
      if (id == IDOK && (code == BN_CLICKED || !control)) {
        OnOK();
        return true;
      }
      if (id == IDCANCEL && (code == BN_CLICKED || !control)) {
        OnCancel();
        return true;
      }
      return false;
    }
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // For a menu item hwndItem holds a menu handle, not a window, so it is not looked up.
      if (item->CtlType != ODT_MENU) {
        if (Wnd* control = Wnd::FromHandle(item->hwndItem)) {
          if (control->OnReflectedMessage(message, wParam, lParam, result)) {
            result = TRUE;
            return true;
          }
        }
      }
      return OnMessage(message, wParam, lParam, result);
    }
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (Wnd* control = Wnd::FromHandle(header->hwndFrom)) {
        if (control->OnReflectedMessage(message, wParam, lParam, result)) return true;
      }
      return OnMessage(message, wParam, lParam, result);
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      static const UINT kKinds[] = {CTLCOLOR_BTN, CTLCOLOR_DLG, CTLCOLOR_EDIT, CTLCOLOR_LISTBOX, CTLCOLOR_SCROLLBAR,
                                    CTLCOLOR_STATIC};
      static const UINT kMessages[] = {WM_CTLCOLORBTN, WM_CTLCOLORDLG, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX,
                                       WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC};
      UINT kind = CTLCOLOR_STATIC;
      // The two arrays run in parallel: WM_CTLCOLOREDIT is found at index 2, which gives
      // CTLCOLOR_EDIT. A new entry must go into both, and the bound must grow with them.
      for (int i = 0; i < 6; ++i)
        if (kMessages[i] == message) kind = kKinds[i];
      HBRUSH brush = OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), kind);
      // Without a brush the message counts as unhandled and the system's colours apply.
      if (!brush) return false;
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      return true;
    case WM_PAINT:
      return OnPaint();
    case WM_ERASEBKGND:
      if (!OnEraseBkgnd(reinterpret_cast<HDC>(wParam))) return false;
      result = TRUE;
      return true;
    case WM_DESTROY:
      OnDestroy();
      // Reported as unhandled so that default processing still follows OnDestroy.
      return false;
    default:
      return OnMessage(message, wParam, lParam, result);
  }
}

}  // namespace ui
