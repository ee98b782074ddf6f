// The command table the test drivers (twdriver, twupdriver) are built around.
// Each command is one row: its name, its arguments, a line of help and its
// handler. The same row checks a command line's arguments and prints the
// usage, so every command is listed and takes the arguments its usage shows.
//
// The arguments text names each argument in capitals; "[WORD]" is optional,
// "[--flag]" a flag that may stand anywhere after the command, and "WORD..."
// (or "[WORD...]") takes the rest of the command line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace driver {

// The arguments after the command's name, its flags taken out.
class Args {
 public:
  Args(std::vector<std::wstring> positional, std::vector<std::wstring> flags)
      : m_positional(std::move(positional)), m_flags(std::move(flags)) {}

  std::size_t Count() const { return m_positional.size(); }
  const wchar_t* Text(std::size_t i) const { return m_positional.at(i).c_str(); }
  const wchar_t* Text(std::size_t i, const wchar_t* fallback) const { return i < Count() ? Text(i) : fallback; }
  // A whole number, decimal or 0x-hexadecimal (negative numbers too); a text
  // that is not one ends the command with a usage error.
  long Number(std::size_t i) const;
  long Number(std::size_t i, long fallback) const { return i < Count() ? Number(i) : fallback; }
  bool Flag(const wchar_t* name) const;
  // The arguments from the i-th on, for a command that passes them on.
  std::vector<std::wstring> From(std::size_t i) const;

 private:
  std::vector<std::wstring> m_positional;
  std::vector<std::wstring> m_flags;
};

using Handler = int (*)(const Args&);

struct Command {
  const char* name;
  const char* arguments;
  const char* help;
  Handler handler;  // none: the row is a heading of the usage
};

// Runs the command the command line names; prints the usage (exit code 2)
// when it names none or its arguments do not fit, and on "help" (exit code 0).
// `preamble` goes first in the usage (what the arguments' words mean).
int Run(const char* program, const char* preamble, const std::vector<Command>& table, int argc, wchar_t** argv);

}  // namespace driver
