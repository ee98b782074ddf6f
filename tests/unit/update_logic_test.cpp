// The update check's arithmetic: path joining, white space, the description's
// escapes, release versions, the dated setup name and the data folder's levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/update_logic.h"

namespace {

// Checks the update check's functions on texts and numbers alone; nothing here touches files, the
// registry or the network, and no test depends on another. Most tests walk a table and print the
// failing input. The version tests build on each other: an offered version is dotted, the
// program's own is comma-separated, and both end as four numbers that are compared.
struct JoinCase {
  const wchar_t* first;
  const wchar_t* second;
  const wchar_t* joined;
};

// With both parts filled, none, one or two backslashes at the seam all become one.
TEST(UpdatePaths, JoinWithExactlyOneBackslash) {
  const JoinCase cases[] = {
      {L"C:\\Data", L"twupdate.ini", L"C:\\Data\\twupdate.ini"},
      {L"C:\\Data", L"\\twupdate.ini", L"C:\\Data\\twupdate.ini"},
      {L"C:\\Data\\", L"twupdate.ini", L"C:\\Data\\twupdate.ini"},
      {L"C:\\Data\\", L"\\twupdate.ini", L"C:\\Data\\twupdate.ini"},
      {L"C:\\Users\\me\\AppData\\Roaming", L"Quenvolt\\Tidewarden",
       L"C:\\Users\\me\\AppData\\Roaming\\Quenvolt\\Tidewarden"},
      // Either part empty: plain concatenation, the backslash kept.
      {L"", L"\\twupdate.ini", L"\\twupdate.ini"},
      {L"", L"twupdate.ini", L"twupdate.ini"},
      {L"C:\\Data\\", L"", L"C:\\Data\\"},
      {L"", L"", L""},
  };
  for (const JoinCase& c : cases)
    EXPECT_EQ(JoinPath(c.first, c.second), c.joined) << "'" << c.first << "' + '" << c.second << "'";
}

TEST(UpdatePaths, TrimWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimWhiteSpace(L"  C:\\Data\\Quenvolt\\Tidewarden \t\r\n"), L"C:\\Data\\Quenvolt\\Tidewarden");
  EXPECT_EQ(TrimWhiteSpace(L"C:\\My Data\\x"), L"C:\\My Data\\x") << "inner blanks stay";
  EXPECT_EQ(TrimWhiteSpace(L" \t "), L"");
  EXPECT_EQ(TrimWhiteSpace(L""), L"");
}

// Outermost first means that each folder comes after its parent, the order in which missing
// folders can be created. The drive or share itself is not listed, since it cannot be created as a
// folder. A doubled backslash makes no level of its own but stays in the text of the deeper ones.
TEST(UpdatePaths, FolderLevelsOutermostFirstPastTheRoot) {
  using Levels = std::vector<std::wstring>;
  EXPECT_EQ(FolderLevels(L"C:\\Users\\me\\AppData\\Roaming\\Quenvolt\\Tidewarden"),
            (Levels{L"C:\\Users", L"C:\\Users\\me", L"C:\\Users\\me\\AppData", L"C:\\Users\\me\\AppData\\Roaming",
                    L"C:\\Users\\me\\AppData\\Roaming\\Quenvolt",
                    L"C:\\Users\\me\\AppData\\Roaming\\Quenvolt\\Tidewarden"}));
  EXPECT_EQ(FolderLevels(L"\\\\server\\share\\profiles\\me"),
            (Levels{L"\\\\server\\share\\profiles", L"\\\\server\\share\\profiles\\me"}))
      << "a network share is a root of its own";
  EXPECT_EQ(FolderLevels(L"C:\\a\\\\b\\"), (Levels{L"C:\\a", L"C:\\a\\\\b"})) << "no level for repeated or trailing backslashes";
  EXPECT_EQ(FolderLevels(L"C:\\"), Levels{});
  EXPECT_EQ(FolderLevels(L""), Levels{});
}

// Both texts are C++ literals, so "\\n" in a case is the two characters backslash and n, while
// "\n" is a real line feed.
struct EscapeCase {
  const wchar_t* read;
  const wchar_t* used;
};

// Each escape is replaced throughout the text before the next kind is tried, so the order shows in
// the result. If the double backslash went first, backslash, backslash, n would shrink to
// backslash, n and then to a lone line feed, losing the backslash that is expected here.
TEST(UpdateDescription, EscapesReplacedInTheirOrder) {
  const EscapeCase cases[] = {
      {L"http://host/setup.exe\\n", L"http://host/setup.exe\n"},
      {L"a\\tb\\rc\\nd", L"a\tb\rc\nd"},
      {L"C:\\\\Program Files\\\\x", L"C:\\Program Files\\x"},
      {L"no escapes here", L"no escapes here"},
      {L"\\x and \\", L"\\x and \\"},
      // "\n" goes first: of backslash, backslash, n the last two are a line feed.
      {L"a\\\\nb", L"a\\\nb"},
      // A backslash put in by "\\" is not read again as the start of an escape.
      {L"\\\\\\\\", L"\\\\"},
      {L"", L""},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(ReplaceIniEscapes(c.read), c.used) << "'" << c.read << "'";
}

// Keeping the low 16 bits turns 65541 into 65541 - 65536 = 5 and 65536 into 0. "12rc1" gives 12,
// and "x" gives 0 because it has no leading digit.
TEST(UpdateVersions, ParsedAsFourSixteenBitParts) {
  EXPECT_EQ(ParseReleaseVersion(L"5.0.2.4"), (ReleaseVersion{5, 0, 2, 4}));
  EXPECT_EQ(ParseReleaseVersion(L"5.1"), (ReleaseVersion{5, 1, 0, 0})) << "missing parts count 0";
  EXPECT_EQ(ParseReleaseVersion(L"5..2."), (ReleaseVersion{5, 0, 2, 0})) << "empty parts count 0";
  EXPECT_EQ(ParseReleaseVersion(L"5.0.2.4.9"), (ReleaseVersion{5, 0, 2, 4})) << "a fifth part is ignored";
  EXPECT_EQ(ParseReleaseVersion(L"5b.12rc1.x.7"), (ReleaseVersion{5, 12, 0, 7})) << "each stops at a non-digit";
  EXPECT_EQ(ParseReleaseVersion(L"65541.65536.1.0"), (ReleaseVersion{5, 0, 1, 0})) << "low 16 bits kept";
  EXPECT_EQ(ParseReleaseVersion(L"-1. 2"), (ReleaseVersion{0, 0, 0, 0})) << "a sign or blank is a non-digit";
  EXPECT_EQ(ParseReleaseVersion(L""), (ReleaseVersion{0, 0, 0, 0}));
}

// The blanks must go as well as the commas: the parser stops at a blank, so "5. 0. 2. 3" would be
// read as 5.0.0.0.
TEST(UpdateVersions, FileVersionTextInDottedForm) {
  EXPECT_EQ(DottedFileVersion(L"5, 0, 2, 3"), L"5.0.2.3");
  EXPECT_EQ(DottedFileVersion(L"1,0,0,1"), L"1.0.0.1");
  EXPECT_EQ(DottedFileVersion(L"  5 ,  0 , 2,3 "), L"5.0.2.3");
  EXPECT_EQ(DottedFileVersion(L""), L"");
}

struct VersionCase {
  const wchar_t* offered;
  const wchar_t* own;
  bool newer;
};

TEST(UpdateVersions, NewerOnlyWhenStrictlyAbove) {
  const VersionCase cases[] = {
      {L"5.0.2.4", L"5, 0, 2, 3", true},
      {L"5.0.2.3", L"5, 0, 2, 3", false},
      {L"5.1", L"5, 0, 2, 3", true},
      {L"4.9.9.9", L"5, 0, 2, 3", false},
      {L"5.0.3", L"5, 0, 2, 3", true},
      {L"5.0.2", L"5, 0, 2, 3", false},
      {L"6", L"5, 9, 9, 9", true},
      {L"5.0.10.0", L"5, 0, 9, 99", true},  // numbers, not texts
      {L"5.0.2.10", L"5, 0, 2, 9", true},
      {L"5.0.1.65535", L"5, 0, 2, 0", false},
      {L"1.0.0.2", L"1, 0, 0, 1", true},
      {L"1.0.0.1", L"1, 0, 0, 1", false},
      // A description without a version is never newer.
      {L"", L"5, 0, 2, 3", false},
      {L"", L"", false},
      // An own version that cannot be read counts 0.0.0.0.
      {L"0.0.0.1", L"", true},
      {L"0.0.0.0", L"", false},
      // Parts compare unsigned: a major version of 32768 or more is still above 1.
      {L"40000.0.0.0", L"1, 0, 0, 1", true},
      {L"1.0.0.1", L"40000, 0, 0, 0", false},
      {L"5.40000.0.0", L"5, 1, 0, 0", true},
      {L"5.0.40000.0", L"5, 0, 1, 0", true},
  };
  for (const VersionCase& c : cases)
    EXPECT_EQ(IsNewerRelease(c.offered, c.own), c.newer) << "'" << c.offered << "' against '" << c.own << "'";
}

// The arguments come in the order of the name: month, day, year. The last case fixes that order,
// since 31 can only be a day.
TEST(UpdateSetupName, MonthDayYearWithoutLeadingZeros) {
  EXPECT_EQ(DatedSetupName(12, 5, 2008), L"productSetup_Setup_12_5_2008.exe");
  EXPECT_EQ(DatedSetupName(1, 9, 2026), L"productSetup_Setup_1_9_2026.exe");
  EXPECT_EQ(DatedSetupName(10, 31, 1999), L"productSetup_Setup_10_31_1999.exe");
}

}  // namespace
