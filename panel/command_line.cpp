#include "panel/command_line.h"

#include <cwctype>

namespace {

struct OptionRow {
  const wchar_t* word;
  int startPage;  // kStartPageNone for the service actions
  StartOptions::ServiceAction action;
};

constexpr OptionRow kOptions[] = {
    {L"install", kStartPageNone, StartOptions::ServiceAction::Install},
    {L"remove", kStartPageNone, StartOptions::ServiceAction::Remove},
    {L"about", kStartPageAbout, StartOptions::ServiceAction::None},
    {L"progsettings", kStartPageSettings, StartOptions::ServiceAction::None},
    {L"advsettings", kStartPageAdvanced, StartOptions::ServiceAction::None},
    {L"optimizewnd", kStartPageOptimize, StartOptions::ServiceAction::None},
    {L"tunewindow", kStartPageWindowsTuning, StartOptions::ServiceAction::None},
    {L"datasafe", kStartPageDataSafe, StartOptions::ServiceAction::None},
    {L"memfur", kStartPageMemoryFurlex, StartOptions::ServiceAction::None},
};

bool SameIgnoringCase(const std::wstring& text, std::size_t from, const wchar_t* word) {
  std::size_t i = 0;
  for (; word[i]; ++i) {
    if (from + i >= text.size()) return false;
    if (std::towlower(static_cast<wint_t>(text[from + i])) != static_cast<wint_t>(word[i])) return false;
  }
  return from + i == text.size();
}

bool Matches(const std::wstring& argument, const wchar_t* word) {
  if (SameIgnoringCase(argument, 0, word)) return true;
  if (!argument.empty() && argument[0] == L'-' && SameIgnoringCase(argument, 1, word)) return true;
  return !argument.empty() && argument[0] == L'/' && SameIgnoringCase(argument, 1, word);
}

}  // namespace

StartOptions ParseCommandLine(const std::vector<std::wstring>& arguments) {
  StartOptions options;
  for (const std::wstring& argument : arguments) {
    for (const OptionRow& row : kOptions) {
      if (!Matches(argument, row.word)) continue;
      if (row.action != StartOptions::ServiceAction::None) {
        options.serviceAction = row.action;
        options.serviceArgument = argument;
        return options;
      }
      options.startPage = row.startPage;
      if (row.startPage == kStartPageAbout) options.aboutOnly = true;
      break;
    }
  }
  return options;
}
