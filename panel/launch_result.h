// What ShellExecuteW's answer means. It returns a value above 32 when the
// program was started; 32 and below are its error codes (0 out of memory,
// 2 file not found, ..., 31 no association, 32 a library not found).
#pragma once
#include <cstdint>

constexpr bool ShellLaunchSucceeded(std::intptr_t result) { return result > 32; }
