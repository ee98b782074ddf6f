// Start-up of the control panel: the command line, the auto-close countdown,
// the product tag of the update endpoint and what counts as a started program
// for the relaunch with administrator rights and the update's setup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/command_line.h"
#include "panel/countdown.h"
#include "panel/launch_result.h"
#include "panel/update_endpoint.h"
#include "sim_fixture.h"

namespace {

using Action = StartOptions::ServiceAction;

struct CommandLineCase {
  std::vector<std::wstring> arguments;
  int startPage;
  bool aboutOnly;
  Action action;
  std::wstring actionArgument;
};

TEST(CommandLine, OptionTable) {
  const std::vector<CommandLineCase> cases = {
      {{}, kStartPageNone, false, Action::None, L""},
      // each word, bare
      {{L"about"}, kStartPageAbout, true, Action::None, L""},
      {{L"progsettings"}, kStartPageSettings, false, Action::None, L""},
      {{L"advsettings"}, kStartPageAdvanced, false, Action::None, L""},
      {{L"optimizewnd"}, kStartPageOptimize, false, Action::None, L""},
      {{L"tunewindow"}, kStartPageWindowsTuning, false, Action::None, L""},
      {{L"datasafe"}, kStartPageDataSafe, false, Action::None, L""},
      {{L"memfur"}, kStartPageMemoryFurlex, false, Action::None, L""},
      {{L"install"}, kStartPageNone, false, Action::Install, L"install"},
      {{L"remove"}, kStartPageNone, false, Action::Remove, L"remove"},
      // '-' and '/' forms and letter case
      {{L"-memfur"}, kStartPageMemoryFurlex, false, Action::None, L""},
      {{L"/DataSafe"}, kStartPageDataSafe, false, Action::None, L""},
      {{L"-TUNEWINDOW"}, kStartPageWindowsTuning, false, Action::None, L""},
      {{L"/Install"}, kStartPageNone, false, Action::Install, L"/Install"},
      {{L"-Remove"}, kStartPageNone, false, Action::Remove, L"-Remove"},
      // whole words only; other prefixes, doubled dashes and near misses are ignored
      {{L"memfurx"}, kStartPageNone, false, Action::None, L""},
      {{L"mem"}, kStartPageNone, false, Action::None, L""},
      {{L"--memfur"}, kStartPageNone, false, Action::None, L""},
      {{L"\\memfur"}, kStartPageNone, false, Action::None, L""},
      {{L"-"}, kStartPageNone, false, Action::None, L""},
      {{L""}, kStartPageNone, false, Action::None, L""},
      // later page options replace the page; "about" sticks
      {{L"datasafe", L"memfur"}, kStartPageMemoryFurlex, false, Action::None, L""},
      {{L"about", L"datasafe"}, kStartPageDataSafe, true, Action::None, L""},
      {{L"datasafe", L"about"}, kStartPageAbout, true, Action::None, L""},
      {{L"junk", L"/advsettings", L"more"}, kStartPageAdvanced, false, Action::None, L""},
      // install or remove ends the scan where it stands
      {{L"memfur", L"-install", L"about"}, kStartPageMemoryFurlex, false, Action::Install, L"-install"},
      {{L"remove", L"install"}, kStartPageNone, false, Action::Remove, L"remove"},
  };
  for (const CommandLineCase& c : cases) {
    std::wstring shown;
    for (const std::wstring& a : c.arguments) shown += L"[" + a + L"]";
    SCOPED_TRACE(std::string(shown.begin(), shown.end()));
    const StartOptions options = ParseCommandLine(c.arguments);
    EXPECT_EQ(options.startPage, c.startPage);
    EXPECT_EQ(options.aboutOnly, c.aboutOnly);
    EXPECT_EQ(options.serviceAction, c.action);
    EXPECT_EQ(options.serviceArgument, c.actionArgument);
  }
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
