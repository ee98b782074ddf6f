// The structured-exception guard: runs a call that may fault (an access
// violation in a system call, say) and reports the fault as a failed call
// instead of ending the process.
//
// On Windows a fault inside the call unwinds nothing: the call's own locals get
// no destructors run. Keep guarded code to plain system calls and arithmetic.
// On the host the simulated machine raises platform::Fault for a fault a test
// asks for; the guard catches exactly that.
#pragma once
#include <type_traits>

namespace platform {

struct Fault {};

// Runs fn(context); false when it faulted.
bool RunGuarded(void (*fn)(void*), void* context);

// Convenience over RunGuarded for any callable (a lambda with captures).
template <typename F>
bool Guarded(F&& call) {
  using Call = std::remove_reference_t<F>;
  return RunGuarded([](void* context) { (*static_cast<Call*>(context))(); },
                    const_cast<void*>(static_cast<const void*>(&call)));
}

}  // namespace platform
