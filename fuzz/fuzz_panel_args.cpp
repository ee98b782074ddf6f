// The control panel's command-line parsing on arbitrary argument vectors.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "panel/command_line.h"
#include "panel/page_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::wstring> args{L""};
  // Two bytes, low one first, make a character, so 41 00 gives 'A'; an odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    // Two zeros in a row leave an empty argument between them.
    if (c == 0)
      args.emplace_back();
    else
      args.back() += c;
  }
  StartOptions options = ParseCommandLine(args);
  // No input may yield a start command other than 0, ID_ABOUT or one listed in kPageRows.
  bool known = options.startCommand == 0 || options.startCommand == ID_ABOUT;
  for (const PageRow& page : kPageRows) known = known || options.startCommand == page.command;
  if (!known) __builtin_trap();
  if (options.serviceAction == StartOptions::ServiceAction::None && !options.serviceArgument.empty())
    __builtin_trap();
  return 0;
}
