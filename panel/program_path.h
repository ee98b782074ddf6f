// The running program's own file, however long its path.
#pragma once
#include <string>

// The full path of the program's .exe; empty when the system does not say.
std::wstring ProgramPath();
