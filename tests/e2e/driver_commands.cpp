// The test drivers' command table: argument checks and the usage, both read
// from the rows.
#include "tests/e2e/driver_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <sstream>
#include <stdexcept>

namespace driver {
namespace {

// An argument that does not fit its command.
struct BadArgument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Meant for messages and for matching command names: each unit outside ASCII becomes '?', so the
// text cannot be turned back. Handlers get the wide original.
std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

// What a row's arguments text allows: the positional arguments it needs, how
// many it takes at most (any number with "..."), and its flags.
struct Shape {
  std::size_t least = 0;
  std::size_t most = 0;
  bool rest = false;
  std::vector<std::wstring> flags;
};

// Turns "WINDOW KEY [CONTROL] [--wait]" into least 2, most 3 and the flag "--wait". A word ending
// in "..." counts as one place in most and sets rest, which lifts the upper limit: "PROGRAM
// [ARGS...]" gives least 1, most 2 and rest.
Shape ShapeOf(const char* arguments) {
  Shape shape;
  std::istringstream text(arguments);
  std::string word;
  while (text >> word) {
    // A group in brackets is optional: a lone "--word" in it is a flag, other
    // words are arguments that may be left out together.
    std::vector<std::string> group{word};
    const bool optional = word.front() == '[';
    while (optional && group.back().back() != ']' && text >> word) group.push_back(word);
    // The brackets must go before the tests below, which look at the word's own start and end:
    // "[ARGS...]" ends in "]", not in "...".
    if (optional) {
      group.front().erase(0, 1);
      group.back().pop_back();
    }
    if (optional && group.size() == 1 && group.front().compare(0, 2, "--") == 0) {
      shape.flags.emplace_back(group.front().begin(), group.front().end());
      // A flag takes no positional place, so it adds to neither least nor most.
      continue;
    }
    for (const std::string& each : group) {
      if (each.size() >= 3 && each.compare(each.size() - 3, 3, "...") == 0) shape.rest = true;
      ++shape.most;
      if (!optional) ++shape.least;
    }
  }
  return shape;
}

// Sets the help texts in one column. A heading row is recognised by its null handler and prints
// its name alone.
void PrintUsage(FILE* out, const char* program, const char* preamble, const std::vector<Command>& table) {
  std::fprintf(out, "usage: %s COMMAND [ARGUMENT...]\n", program);
  if (preamble && *preamble) std::fprintf(out, "%s", preamble);
  std::size_t width = 0;
  for (const Command& row : table)
    if (row.handler) width = std::max(width, std::strlen(row.name) + 1 + std::strlen(row.arguments));
  // The cap keeps one long row from pushing the whole help column to the right. A call wider than
  // this gets a line to itself, with its help below it, indented to the same column.
  width = std::min<std::size_t>(width, 44);
  for (const Command& row : table) {
    if (!row.handler) {
      std::fprintf(out, "\n%s\n", row.name);
      continue;
    }
    std::string call = std::string(row.name) + (*row.arguments ? " " : "") + row.arguments;
    if (call.size() > width)
      std::fprintf(out, "  %s\n  %*s  %s\n", call.c_str(), static_cast<int>(width), "", row.help);
    else
      std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), call.c_str(), row.help);
  }
}

}  // namespace

// The whole argument must be a number: "12x" and an empty one throw BadArgument, which Run turns
// into a message. An index past the given arguments throws std::out_of_range instead, which Run
// does not catch, so a handler must first make sure that an optional argument is there.
long Args::Number(std::size_t i) const {
  const std::wstring& text = m_positional.at(i);
  const wchar_t* start = text.c_str();
  const bool negative = *start == L'-';
  if (negative) ++start;
  // The base is chosen here rather than left to wcstoul, whose automatic choice would read a
  // leading zero as octal.
  const bool hex = start[0] == L'0' && (start[1] == L'x' || start[1] == L'X');
  wchar_t* end = nullptr;
  const unsigned long value = std::wcstoul(start, &end, hex ? 16 : 10);
  // The three tests refuse text with no digits, text with something after the digits, and a bare
  // "0x" in case the prefix alone was consumed.
  if (end == start || *end || (hex && end == start + 2))
    throw BadArgument("'" + Narrow(text) + "' is not a number");
  return negative ? -static_cast<long>(value) : static_cast<long>(value);
}

// The name is compared with its dashes, as in L"--wait", because ShapeOf and Run keep them.
bool Args::Flag(const wchar_t* name) const { return std::find(m_flags.begin(), m_flags.end(), name) != m_flags.end(); }

// The tail for a "..." argument. An index past the end gives an empty list, so an optional tail
// that was left out needs no test.
std::vector<std::wstring> Args::From(std::size_t i) const {
  return i < m_positional.size() ? std::vector<std::wstring>(m_positional.begin() + static_cast<std::ptrdiff_t>(i),
                                                             m_positional.end())
                                 : std::vector<std::wstring>();
}

// Finds the row, sorts the words after the command name into flags and positional arguments,
// checks their number and only then calls the handler. A handler can thus rely on its required
// arguments being present, though not on their being well formed.
int Run(const char* program, const char* preamble, const std::vector<Command>& table, int argc, wchar_t** argv) {
  if (argc < 2) {
    PrintUsage(stderr, program, preamble, table);
    return 2;
  }
  const std::string name = Narrow(argv[1]);
  if (name == "help" || name == "--help") {
    PrintUsage(stdout, program, preamble, table);
    return 0;
  }
  // The handler test keeps headings out, so typing "Leaks" is an unknown command.
  const auto row = std::find_if(table.begin(), table.end(),
                                [&](const Command& command) { return command.handler && name == command.name; });
  if (row == table.end()) {
    std::fprintf(stderr, "%s: no command '%s'\n", program, name.c_str());
    PrintUsage(stderr, program, preamble, table);
    return 2;
  }

  const Shape shape = ShapeOf(row->arguments);
  std::vector<std::wstring> positional, flags;
  for (int i = 2; i < argc; ++i) {
    // Once the next word would fill the "..." place, no word is taken as a flag any more, so
    // options meant for a started program reach it unchanged. A flag of the row's own must
    // therefore come earlier. A "--word" the row does not list is counted as a positional
    // argument.
    const bool flag = !(shape.rest && positional.size() + 1 >= shape.most) &&
                      std::find(shape.flags.begin(), shape.flags.end(), argv[i]) != shape.flags.end();
    (flag ? flags : positional).emplace_back(argv[i]);
  }
  if (positional.size() < shape.least || (!shape.rest && positional.size() > shape.most)) {
    std::fprintf(stderr, "%s: usage: %s %s %s\n", program, program, row->name, row->arguments);
    return 2;
  }
  try {
    // The handler runs inside the try because numbers are parsed there, not in the count check
    // above. Other exceptions pass through.
    return row->handler(Args(std::move(positional), std::move(flags)));
  } catch (const BadArgument& error) {
    std::fprintf(stderr, "%s %s: %s\n", program, row->name, error.what());
    return 2;
  }
}

}  // namespace driver
