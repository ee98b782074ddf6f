// Hands a reference to shared state through the one pointer a thread start or
// a window creation carries. The receiver owns what it takes: the state lives
// until the last holder lets go, however early any other holder leaves (a
// caller whose frame is abandoned while its worker still runs, say).
#pragma once
#include <memory>

template <typename State>
class SharedHandOff {
 public:
  // A context that carries one more reference to `state`. Take it exactly
  // once: in the receiver, or back in the giver when the start failed.
  static void* Give(const std::shared_ptr<State>& state) { return new std::shared_ptr<State>(state); }

  // The reference a context carries; null for a null context.
  static std::shared_ptr<State> Take(void* context) {
    std::unique_ptr<std::shared_ptr<State>> carried(static_cast<std::shared_ptr<State>*>(context));
    return carried ? std::move(*carried) : std::shared_ptr<State>();
  }
};
