// Start-up of the control panel: the command line, the auto-close countdown,
// the product tag of the update endpoint and what counts as a started program
// for the relaunch with administrator rights and the update's setup.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "panel/command_line.h"
#include "panel/countdown.h"
#include "panel/launch_result.h"
#include "panel/page_table.h"
#include "panel/update_endpoint.h"
#include "resources/resource_tw.h"
#include "sim_fixture.h"

namespace {

using Action = StartOptions::ServiceAction;

struct CommandLineCase {
  std::vector<std::wstring> arguments;
  unsigned startCommand;  // the main window's command: the page's button or About
  bool aboutOnly;
  Action action;
  std::wstring actionArgument;
};

TEST(CommandLine, OptionTable) {
  const std::vector<CommandLineCase> cases = {
      {{}, 0u, false, Action::None, L""},
      // each word, bare
      {{L"about"}, ID_ABOUT, true, Action::None, L""},
      {{L"progsettings"}, ID_PAGE_SETTINGS, false, Action::None, L""},
      {{L"advsettings"}, ID_PAGE_ADVANCED, false, Action::None, L""},
      {{L"optimizewnd"}, ID_PAGE_OPTIMIZE, false, Action::None, L""},
      {{L"tunewindow"}, ID_PAGE_TUNING, false, Action::None, L""},
      {{L"datasafe"}, ID_PAGE_DATA_SAFE, false, Action::None, L""},
      {{L"memfur"}, ID_PAGE_FURLEX, false, Action::None, L""},
      {{L"install"}, 0u, false, Action::Install, L"install"},
      {{L"remove"}, 0u, false, Action::Remove, L"remove"},
      // '-' and '/' forms and letter case
      {{L"-memfur"}, ID_PAGE_FURLEX, false, Action::None, L""},
      {{L"/DataSafe"}, ID_PAGE_DATA_SAFE, false, Action::None, L""},
      {{L"-TUNEWINDOW"}, ID_PAGE_TUNING, false, Action::None, L""},
      {{L"/Install"}, 0u, false, Action::Install, L"/Install"},
      {{L"-Remove"}, 0u, false, Action::Remove, L"-Remove"},
      // whole words only; other prefixes, doubled dashes and near misses are ignored
      {{L"memfurx"}, 0u, false, Action::None, L""},
      {{L"mem"}, 0u, false, Action::None, L""},
      {{L"--memfur"}, 0u, false, Action::None, L""},
      {{L"\\memfur"}, 0u, false, Action::None, L""},
      {{L"-"}, 0u, false, Action::None, L""},
      {{L""}, 0u, false, Action::None, L""},
      // later page options replace the page; "about" sticks
      {{L"datasafe", L"memfur"}, ID_PAGE_FURLEX, false, Action::None, L""},
      {{L"about", L"datasafe"}, ID_PAGE_DATA_SAFE, true, Action::None, L""},
      {{L"datasafe", L"about"}, ID_ABOUT, true, Action::None, L""},
      {{L"junk", L"/advsettings", L"more"}, ID_PAGE_ADVANCED, false, Action::None, L""},
      // install or remove ends the scan where it stands
      {{L"memfur", L"-install", L"about"}, ID_PAGE_FURLEX, false, Action::Install, L"-install"},
      {{L"remove", L"install"}, 0u, false, Action::Remove, L"remove"},
      // the memory status page has no word of its own
      {{L"status"}, 0u, false, Action::None, L""},
  };
  for (const CommandLineCase& c : cases) {
    std::wstring shown;
    for (const std::wstring& a : c.arguments) shown += L"[" + a + L"]";
    SCOPED_TRACE(std::string(shown.begin(), shown.end()));
    const StartOptions options = ParseCommandLine(c.arguments);
    EXPECT_EQ(options.startCommand, c.startCommand);
    EXPECT_EQ(options.aboutOnly, c.aboutOnly);
    EXPECT_EQ(options.serviceAction, c.action);
    EXPECT_EQ(options.serviceArgument, c.actionArgument);
  }
}

// The page table drives the main window's commands, the children it tells apart
// by template and the command line: two rows sharing any of them would make one
// page unreachable.
TEST(PageTable, RowsAreDistinctAndEveryWordOpensItsPage) {
  std::set<unsigned> commands, templates, art;
  std::set<std::wstring> words;
  for (const PageRow& page : kPageRows) {
    SCOPED_TRACE(page.command);
    EXPECT_TRUE(commands.insert(page.command).second);
    EXPECT_TRUE(templates.insert(page.templateId).second);
    EXPECT_TRUE(art.insert(page.buttonArt).second);
    EXPECT_NE(page.command, static_cast<unsigned>(ID_ABOUT));
    if (!page.optionWord[0]) continue;
    EXPECT_TRUE(words.insert(page.optionWord).second);
    EXPECT_EQ(ParseCommandLine({std::wstring(L"/") + page.optionWord}).startCommand, page.command);
  }
  // The memory status page comes first: the main window opens on it.
  EXPECT_EQ(kPageRows[0].command, static_cast<unsigned>(ID_PAGE_STATUS));
  EXPECT_EQ(kPageCount, 7);
}

TEST(Countdown, ShowsOneHundredTwentyDownToZeroThenQuits) {
  int counter = 0;
  std::vector<int> shown;
  int ticks = 0;
  for (;;) {
    ++ticks;
    const CountdownTick tick = AdvanceCountdown(counter);
    if (tick.quit) break;
    shown.push_back(tick.secondsLeft);
    ASSERT_LT(ticks, 200);
  }
  ASSERT_EQ(shown.size(), 121u);
  EXPECT_EQ(shown.front(), 120);
  EXPECT_EQ(shown[1], 119);
  EXPECT_EQ(shown.back(), 0);
  EXPECT_EQ(ticks, 122) << "the program ends on the tick after the one that shows 0";
}

TEST(Countdown, ResetRestartsAtOneHundredTwenty) {
  int counter = 0;
  for (int i = 0; i < 30; ++i) AdvanceCountdown(counter);
  counter = 0;  // what every page action does
  EXPECT_EQ(AdvanceCountdown(counter).secondsLeft, 120);
  EXPECT_EQ(CountdownText(120), L"Tidewarden Monitor will close in 120 Seconds.");
  EXPECT_EQ(CountdownText(0), L"Tidewarden Monitor will close in 0 Seconds.");
}

class ProductTag : public SimMachineTest {
 protected:
  void PutTag(const std::wstring& text, std::uint32_t type = platform::kRegSz, bool terminated = true) {
    std::vector<std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                   reinterpret_cast<const std::uint8_t*>(text.c_str() + text.size() +
                                                                         (terminated ? 1 : 0)));
    Machine().PutValue(platform::kHiveLocalMachine, L"SOFTWARE\\Quenvolt\\Tidewarden", L"PT", type,
                       std::move(data));
  }
};

TEST_F(ProductTag, AppendedWhenPresentLeftOutOtherwise) {
  std::wstring endpoint = UpdateEndpoint();
  ASSERT_EQ(endpoint.substr(endpoint.size() - 3), L"pt=");
  ASSERT_NE(endpoint.find(L"/tidewarden/update.asp?pt="), std::wstring::npos);

  EXPECT_EQ(ReadProductTag(), L"") << "no value";
  PutTag(L"OEM-77");
  EXPECT_EQ(ReadProductTag(), L"OEM-77");
  AppendProductTag(endpoint, ReadProductTag());
  EXPECT_EQ(endpoint, UpdateEndpoint() + L"OEM-77");

  std::wstring unchanged = UpdateEndpoint();
  AppendProductTag(unchanged, L"");
  EXPECT_EQ(unchanged, UpdateEndpoint());
}

TEST_F(ProductTag, LongWrongTypedOrUnreadableValuesCountAsEmpty) {
  PutTag(std::wstring(127, L'a'));
  EXPECT_EQ(ReadProductTag(), std::wstring(127, L'a')) << "127 characters and the terminator fill the buffer";
  PutTag(std::wstring(128, L'b'), platform::kRegSz, false);
  EXPECT_EQ(ReadProductTag(), std::wstring(128, L'b')) << "an unterminated 128-character value still fits";
  PutTag(std::wstring(200, L'c'));
  EXPECT_EQ(ReadProductTag(), L"") << "longer than the 256-byte buffer";
  PutTag(L"x", platform::kRegBinary);
  EXPECT_EQ(ReadProductTag(), L"");
  PutTag(L"OEM");
  Machine().registryDenied = true;
  EXPECT_EQ(ReadProductTag(), L"");
}

TEST(ShellLaunch, StartedOnlyAboveThirtyTwo) {
  // 0 out of memory, 2 file not found, 5 access denied (the user declined the
  // elevation prompt), 8, 26 to 32 the shell's own errors: 31 no association,
  // 32 a library not found.
  for (std::intptr_t failed : {0, 2, 3, 5, 8, 11, 26, 27, 28, 29, 30, 31, 32})
    EXPECT_FALSE(ShellLaunchSucceeded(failed)) << failed;
  for (std::intptr_t started : {33, 42, 0x10000, 0x7FFFFFFF}) EXPECT_TRUE(ShellLaunchSucceeded(started)) << started;
}

}  // namespace
