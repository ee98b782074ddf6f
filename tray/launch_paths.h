// Where the tray monitor finds the programs and files it starts. Every one is
// named by its full path: tw.exe and the help file beside twtray's own
// executable, net.exe and Task Manager in the system directory; nothing is
// looked up in the current directory or along the search path.
#pragma once
#include <cstddef>

extern const wchar_t kControlPanelFile[];  // "tw.exe"
extern const wchar_t kHelpFile[];          // "tidewarden.chm"
extern const wchar_t kNetProgram[];        // "net.exe"
extern const wchar_t kTaskManagerProgram[];  // "Taskmgr.exe"

// The drive and directory of modulePath (with its final backslash) followed by
// fileName; an empty fileName gives the directory alone. False, with out
// untouched, when modulePath names no directory or the result does not fit.
bool PathBesideModule(const wchar_t* modulePath, const wchar_t* fileName, wchar_t* out, std::size_t capacity);

// A program of the system directory: application = systemDir\program, and a
// command line that starts with that path in double quotes, so that the program
// sees its own name as its first argument and arguments after it (null: none).
// False, with the outputs untouched, when either does not fit.
bool SystemProgramCommand(const wchar_t* systemDir, const wchar_t* program, const wchar_t* arguments,
                          wchar_t* application, wchar_t* commandLine, std::size_t capacity);

// The arguments of net.exe that start or stop the service: START or STOP and the
// service's name (kServiceName) in double quotes. False, with out untouched,
// when they do not fit capacity characters.
bool NetServiceArguments(bool start, wchar_t* out, std::size_t capacity);
