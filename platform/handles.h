// Kernel object handles as the seam passes them, and the one owner that closes
// a handle of any kind (kernel object, registry key, service manager) when it
// goes out of scope.
#pragma once
#include <cstdint>

namespace platform {

using Handle = std::uintptr_t;

// Closes a handle from CreateNamedMutex or OpenProcessToken; 0 is ignored.
void CloseHandle(Handle handle);

// Owns one handle and closes it once: when the owner goes out of scope, is
// reset or takes another handle. Traits gives the handle's type, the value that
// stands for "no handle" and the call that closes one:
//   using Value = ...;  static Value None();  static void Close(Value);
// A handle is closed only when it is not None, and never because it is handed
// in again (resetting an owner to the handle it holds keeps it open).
template <typename Traits>
class Owned {
 public:
  using Value = typename Traits::Value;

  Owned() = default;
  explicit Owned(Value value) : m_value(value) {}
  ~Owned() { Reset(); }
  Owned(Owned&& other) noexcept : m_value(other.Release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  Value Get() const { return m_value; }
  explicit operator bool() const { return m_value != Traits::None(); }

  // Closes the handle held (unless it is value) and holds value instead.
  void Reset(Value value = Traits::None()) {
    if (m_value != Traits::None() && m_value != value) Traits::Close(m_value);
    m_value = value;
  }
  // Closes the handle held and lends the owner's place to a call that hands a
  // handle out through a pointer (OpenRegKey, say): the owner then holds it.
  Value* Receive() {
    Reset();
    return &m_value;
  }
  // Gives the handle up without closing it.
  Value Release() {
    const Value value = m_value;
    m_value = Traits::None();
    return value;
  }

 private:
  Value m_value = Traits::None();
};

struct HandleTraits {
  using Value = Handle;
  static Value None() { return 0; }
  static void Close(Value handle) { CloseHandle(handle); }
};
using OwnedHandle = Owned<HandleTraits>;

}  // namespace platform
