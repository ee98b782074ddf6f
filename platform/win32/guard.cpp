// The structured-exception guard for g++, which has no __try. A vectored
// exception handler catches a hardware fault raised on a thread inside a
// guarded call and resumes that thread in a landing function, which jumps back
// to the guard's start with __builtin_longjmp (a plain register restore: no
// unwinding through the system's dispatcher frames).
#include "platform/guard.h"

#include <windows.h>

namespace platform {
namespace {

struct GuardFrame {
  void* jump[5];  // what __builtin_setjmp needs
  GuardFrame* outer;
};

thread_local GuardFrame* t_innermost = nullptr;

[[noreturn]] void LandAfterFault() { __builtin_longjmp(t_innermost->jump, 1); }

bool IsFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return true;
    default:
      return false;  // C++ exceptions, breakpoints and stack overflow go their usual way
  }
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  if (!t_innermost || !IsFault(info->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  CONTEXT* context = info->ContextRecord;
  // Resume below the faulting frame, with the stack aligned as at a call.
#if defined(_WIN64)
  context->Rsp = ((context->Rsp - 256) & ~static_cast<DWORD64>(15)) - 8;
  context->Rip = reinterpret_cast<DWORD64>(&LandAfterFault);
#else
  context->Esp = ((context->Esp - 256) & ~static_cast<DWORD>(15)) - 4;
  context->Eip = reinterpret_cast<DWORD>(&LandAfterFault);
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

bool RunGuarded(void (*fn)(void*), void* context) {
  static PVOID handler = AddVectoredExceptionHandler(1, OnException);
  (void)handler;
  GuardFrame frame;
  frame.outer = t_innermost;
  if (__builtin_setjmp(frame.jump)) {
    t_innermost = frame.outer;
    return false;
  }
  t_innermost = &frame;
  fn(context);
  t_innermost = frame.outer;
  return true;
}

}  // namespace platform
