// RelaxedWord: a 32-bit value that one thread replaces whole while another reads
// it, with no order against anything else. The service's control handler
// re-reads the settings (the reload control) while its tick thread uses them; a
// tick that sees old and new values mixed is harmless, a torn or cached word is
// not. Relaxed loads and stores cost what plain ones do and allocate nothing.
#pragma once
#include <atomic>
#include <cstdint>

class RelaxedWord {
 public:
  constexpr RelaxedWord(std::uint32_t value = 0) noexcept : m_value(value) {}
  RelaxedWord(const RelaxedWord&) = delete;
  RelaxedWord& operator=(const RelaxedWord&) = delete;

  std::uint32_t Load() const noexcept { return m_value.load(std::memory_order_relaxed); }
  void Store(std::uint32_t value) noexcept { m_value.store(value, std::memory_order_relaxed); }

  operator std::uint32_t() const noexcept { return Load(); }
  RelaxedWord& operator=(std::uint32_t value) noexcept {
    Store(value);
    return *this;
  }

 private:
  std::atomic<std::uint32_t> m_value;
};
