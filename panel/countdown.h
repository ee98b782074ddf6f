// The main window's auto-close countdown: one tick a second (timer 2). The
// counter starts at 0 and every user action on a page sets it back to 0.
#pragma once
#include <string>

struct CountdownTick {
  bool quit = false;    // the control panel ends now
  int secondsLeft = 0;  // otherwise: the number the check box shows
};

// Adds one to the counter; above 121 the panel ends, otherwise the box shows
// 121 - counter: 120 down to 0, and the program ends on the following tick.
CountdownTick AdvanceCountdown(int& counter);

// "Tidewarden Monitor will close in N Seconds."
std::wstring CountdownText(int secondsLeft);
