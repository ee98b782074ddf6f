/*
 * Turns the arguments into StartOptions, testing each one against the service words first, then
 * the About word, then the page table. A service word returns at once and keeps whatever earlier
 * arguments had set.
 */
#include "panel/command_line.h"

#include <cwctype>

#include "panel/page_table.h"

namespace {

struct ServiceOption {
  const wchar_t* word;
  StartOptions::ServiceAction action;
};

constexpr ServiceOption kServiceOptions[] = {
    {L"install", StartOptions::ServiceAction::Install},
    {L"remove", StartOptions::ServiceAction::Remove},
};
const wchar_t kAboutWord[] = L"about";

bool SameIgnoringCase(const std::wstring& text, std::size_t from, const wchar_t* word) {
  std::size_t i = 0;
  for (; word[i]; ++i) {
    if (from + i >= text.size()) return false;
    // Only the argument's letter is lowered, so the option words themselves must be written in
    // lower case to match.
    if (std::towlower(static_cast<wint_t>(text[from + i])) != static_cast<wint_t>(word[i])) return false;
  }
  // The argument must end where the word ends: "-remove" read from index 1 gives 1 + 6 = 7, its
  // full length, while "-removed" fails.
  return from + i == text.size();
}

bool Matches(const std::wstring& argument, const wchar_t* word) {
  if (SameIgnoringCase(argument, 0, word)) return true;
  // Just one prefix character is skipped, so "--about" does not match "about".
  if (!argument.empty() && argument[0] == L'-' && SameIgnoringCase(argument, 1, word)) return true;
  return !argument.empty() && argument[0] == L'/' && SameIgnoringCase(argument, 1, word);
}

}  // namespace

StartOptions ParseCommandLine(const std::vector<std::wstring>& arguments) {
  StartOptions options;
  for (const std::wstring& argument : arguments) {
    for (const ServiceOption& option : kServiceOptions) {
      if (!Matches(argument, option.word)) continue;
      options.serviceAction = option.action;
      options.serviceArgument = argument;
      return options;
    }
    if (Matches(argument, kAboutWord)) {
      options.startCommand = ID_ABOUT;
      options.aboutOnly = true;
      continue;
    }
    for (const PageRow& page : kPageRows) {
      // A page without a word is never matched, not even by an empty argument.
      if (!page.optionWord[0] || !Matches(argument, page.optionWord)) continue;
      options.startCommand = page.command;
      break;
    }
  }
  return options;
}
