/*
 * Turns timer ticks into seconds left, using only the caller's counter: 1 gives 120, 121 gives 0,
 * and 122 quits.
 */
#include "panel/countdown.h"

#include <cwchar>

namespace {
constexpr int kLastTick = 121;
}

CountdownTick AdvanceCountdown(int& counter) {
  CountdownTick tick;
  ++counter;
  if (counter > kLastTick)
    tick.quit = true;
  else
    tick.secondsLeft = kLastTick - counter;
  return tick;
}

std::wstring CountdownText(int secondsLeft) {
  wchar_t text[64];
  std::swprintf(text, 64, L"Tidewarden Monitor will close in %d Seconds.", secondsLeft);
  return text;
}
