// The window layer of the tray monitor and the control panel: a base for every
// window object, subclassed controls, and dialogs (modal and modeless) built
// from resource templates.
//
// A window object finds itself from its handle through a table of the
// process's own (never a window property: under Wine each property look-up is a
// request to the server, and the subclassing of the common controls makes two
// of them per message), so a message loop can walk from the window a message
// is for up through its parents and offer the message to each object's
// PreTranslateMessage first (tooltips relay mouse messages there). Handlers never let a C++ exception escape back
// into the system: a throwing handler counts as "not handled".
#pragma once
#include <windows.h>

namespace ui {

HINSTANCE Instance();

// The message the running message loop is handling now (null outside a loop).
const MSG* CurrentMessage();

class Wnd {
 public:
  Wnd() = default;
  virtual ~Wnd();
  Wnd(const Wnd&) = delete;
  Wnd& operator=(const Wnd&) = delete;

  HWND Handle() const { return m_hwnd; }
  // The object attached to a window, or null.
  static Wnd* FromHandle(HWND window);

  // Offered every message of the loop before it is dispatched; true eats it.
  virtual bool PreTranslateMessage(MSG* /*message*/) { return false; }
  // Owner-draw and custom-draw notifications that the parent hands back to the
  // control they are about (WM_DRAWITEM, WM_NOTIFY). True when handled.
  virtual bool OnReflectedMessage(UINT /*message*/, WPARAM, LPARAM, LRESULT& /*result*/) { return false; }

 protected:
  void AttachHandle(HWND window);
  void DetachHandle();

  HWND m_hwnd = nullptr;
};

// A control window subclassed by an object: a control of a dialog template or
// one created with Create. Messages go to WindowProc; Default passes one on to
// the window procedure the control had before. The control's own procedure is
// replaced (GWLP_WNDPROC) and put back when the object lets go of it, unless
// something subclassed the control after it: then the object's procedure stays
// and only passes messages on, until the window is destroyed.
class Control : public Wnd {
 public:
  ~Control() override;

  bool Attach(HWND window);
  bool AttachDlgItem(HWND dialog, int id) { return Attach(GetDlgItem(dialog, id)); }
  HWND Create(const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle, int x, int y, int width,
              int height, HWND parent, UINT id);
  void Detach();

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);
  // Called after the control was attached (or created and attached).
  virtual void OnAttached() {}

 private:
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  WNDPROC m_previousProc = nullptr;
};

// A dialog from a template. Handlers are virtual; each returns whether it dealt
// with the message (false: the dialog manager's default processing).
class Dialog : public Wnd {
 public:
  explicit Dialog(UINT templateId) : m_templateId(templateId) {}
  ~Dialog() override;

  // Runs the dialog modally: the owner is disabled and a message loop with the
  // pre-translate walk runs until EndDialog. A quit message ends the loop too:
  // it is posted again for outer loops and the result is -1.
  INT_PTR DoModal(HWND owner);
  // Creates the dialog modeless (a child page, for example). False on failure.
  bool Create(HWND parent);
  void EndDialog(INT_PTR result);
  void DestroyWindow();

  UINT TemplateId() const { return m_templateId; }
  bool IsModal() const { return m_modal; }

 protected:
  // The dialog manager does not pass WM_CREATE to a dialog procedure; OnCreate
  // runs when the window exists, right before OnInitDialog.
  virtual void OnCreate() {}
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual bool OnCommand(WORD /*id*/, WORD /*code*/, HWND /*control*/) { return false; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual void OnTimer(UINT_PTR /*id*/) {}
  virtual bool OnPaint() { return false; }
  virtual bool OnEraseBkgnd(HDC /*dc*/) { return false; }
  // The brush for a control (or, with CTLCOLOR_DLG, the dialog); null: default.
  virtual HBRUSH OnCtlColor(HDC /*dc*/, HWND /*control*/, UINT /*kind*/) { return nullptr; }
  virtual void OnDestroy() {}
  // Every other message. Set result to the message's result when handled.
  virtual bool OnMessage(UINT /*message*/, WPARAM, LPARAM, LRESULT& /*result*/) { return false; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void RunModalLoop();

  UINT m_templateId;
  bool m_modal = false;
  bool m_endModal = false;
  INT_PTR m_result = 0;
};

// The pre-translate walk: from the message's window up to and including stop.
bool WalkPreTranslateTree(HWND stop, MSG* message);

// Centres a top-level window in the work area of its monitor.
void CenterOnScreen(HWND window);

}  // namespace ui
