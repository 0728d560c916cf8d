// The programs: entry of ~/.xscreensaver as effets-savers edits it: hacks added at the end of
// the list and taken out again, everything else in the file byte for byte as it was.

#include "xscreensaver_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using xscreensaver::AddEntries;
using xscreensaver::NewEntry;
using xscreensaver::RemoveEntries;

// A file as xscreensaver-settings writes it: settings, the list (tabs to align, one hack turned
// off), more settings after it.
const std::string kWritten =
    "# XScreenSaver Preferences File\n"
    "timeout:\t0:10:00\n"
    "mode:\t\trandom\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsquirtorus --root\t\t\t    \\n\n"
    "\n"
    "pointerHysteresis:\t10\n";

const NewEntry kR1{"effets-r1", "GL: \"Effet (release 1)\" effets-r1 --root"};
const NewEntry kPointeur{"effets-pointeur", "GL: \"Pointeur\" /opt/effets/effets-pointeur --root"};

TEST(AddingToTheList, GoesAtTheEndAndLeavesTheRestOfTheFileAsItWas) {
  const auto edited = AddEntries(kWritten, "", {kR1, kPointeur});
  EXPECT_EQ(edited.text,
            "# XScreenSaver Preferences File\n"
            "timeout:\t0:10:00\n"
            "mode:\t\trandom\n"
            "programs:\t\t\t\t\t\t\t\t      \\\n"
            "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
            "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
            "  GL: \t\t\t\tsquirtorus --root\t\t\t    \\n\\\n"
            "  GL: \"Effet (release 1)\" effets-r1 --root \\n\\\n"
            "  GL: \"Pointeur\" /opt/effets/effets-pointeur --root \\n\n"
            "\n"
            "pointerHysteresis:\t10\n");
  EXPECT_EQ(edited.changed, (std::vector<std::string>{"effets-r1", "effets-pointeur"}));
  EXPECT_TRUE(edited.kept.empty());
}

TEST(AddingToTheList, AddsNothingTwiceWhereverTheHackLiesAndWhetherItIsOnOrOff) {
  const std::string listed =
      "programs: \\\n"
      "  maze --root \\n\\\n"
      "- GL: \"Effet (release 1)\" /usr/libexec/xscreensaver/effets-r1 --root --delay 0 \\n\\\n"
      "  GL: \"Pointeur\" effets-pointeur --root \\n\n";
  const auto edited = AddEntries(listed, "", {kR1, kPointeur});
  EXPECT_EQ(edited.text, listed);
  EXPECT_TRUE(edited.changed.empty());
  EXPECT_EQ(edited.kept, (std::vector<std::string>{"effets-r1", "effets-pointeur"}));

  // A name that only begins like a listed one is not listed.
  const auto r10 = AddEntries("programs: effets-r1 --root \\n\n", "", {{"effets-r10", "GL: \"Effet (release 10)\" effets-r10 --root"}});
  EXPECT_EQ(r10.changed, (std::vector<std::string>{"effets-r10"}));
}

TEST(AddingToTheList, StartsFromTheSystemListWhereTheFileHasNone) {
  const std::string defaults =
      "*timeout:\t0:10:00\n"
      "*programs:\t\\\n"
      "\t\tmaze --root\t\\n\\\n"
      "  GL: \t\tsuperquadrics --root\t\\n\n"
      "*fade:\tTrue\n";
  const std::string own = "timeout:\t0:05:00\n";
  EXPECT_EQ(AddEntries(own, defaults, {kR1}).text,
            "timeout:\t0:05:00\n"
            "\n"
            "programs:\t\\\n"
            "\t\tmaze --root\t\\n\\\n"
            "  GL: \t\tsuperquadrics --root\t\\n\\\n"
            "  GL: \"Effet (release 1)\" effets-r1 --root \\n\n");
  // No file and no system list: a list of the new hacks alone.
  EXPECT_EQ(AddEntries("", "", {kR1}).text,
            "programs:\\\n"
            "  GL: \"Effet (release 1)\" effets-r1 --root \\n\n");
}

TEST(AddingToTheList, EndsTheLastHackWhereItHadNoSeparator) {
  EXPECT_EQ(AddEntries("programs: maze --root\n", "", {kR1}).text,
            "programs: maze --root \\n\\\n"
            "  GL: \"Effet (release 1)\" effets-r1 --root \\n\n");
  // A list that ends on a blank line takes the new hacks before it.
  EXPECT_EQ(AddEntries("programs: \\\n  maze --root \\n\\\n\nfade: True\n", "", {kR1}).text,
            "programs: \\\n  maze --root \\n\\\n  GL: \"Effet (release 1)\" effets-r1 --root \\n\\\n\nfade: True\n");
}

// Adding and then removing the same hacks gives back the file exactly, whatever shape its list had.
TEST(RemovingFromTheList, UndoesAnAddExactly) {
  const std::vector<std::string> files = {
      kWritten,
      "programs: \\\n  maze --root \\n\\\n\nfade: True\n",         // ends on a blank line
      "lock: False\nprograms: maze --root \\n\n",                  // one hack on the entry's line
      "programs: \\\n  qix --root \\\n     --solid \\n\n",         // the last hack over two lines
      "programs:\n",                                               // an empty list
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const auto added = AddEntries(file, "", {kR1, kPointeur});
    ASSERT_EQ(added.changed.size(), 2u) << added.text;
    const auto removed = RemoveEntries(added.text, {"effets-r1", "effets-pointeur"});
    EXPECT_EQ(removed.text, file);
    EXPECT_EQ(removed.changed, (std::vector<std::string>{"effets-r1", "effets-pointeur"}));
  }
}

TEST(RemovingFromTheList, TakesOutOnlyTheNamedHacksWhereverTheyAre) {
  const std::string listed =
      "programs: GL: \"Effet (release 1)\" effets-r1 --root \\n\\\n"
      "  maze --root \\n\\\n"
      "- GL: \"Effet (release 10)\" /usr/libexec/xscreensaver/effets-r10 --root \\n\\\n"
      "  GL: \"Pointeur\" /opt/effets/effets-pointeur --root \\n\n"
      "fade: True\n";
  const auto edited = RemoveEntries(listed, {"effets-r1", "effets-pointeur"});
  EXPECT_EQ(edited.text,
            "programs:\t\\\n"
            "  maze --root \\n\\\n"
            "- GL: \"Effet (release 10)\" /usr/libexec/xscreensaver/effets-r10 --root \\n\n"
            "fade: True\n");
  EXPECT_EQ(edited.changed, (std::vector<std::string>{"effets-r1", "effets-pointeur"}));
}

TEST(RemovingFromTheList, LeavesALineItSharesWithAnotherHack) {
  const std::string shared = "programs: \\\n  maze --root \\n effets-r1 --root \\n\\\n  qix --root \\n\n";
  const auto edited = RemoveEntries(shared, {"effets-r1"});
  EXPECT_EQ(edited.text, shared);
  EXPECT_TRUE(edited.changed.empty());
  EXPECT_EQ(edited.kept, (std::vector<std::string>{"effets-r1"}));
}

TEST(ReadingTheList, TellsWhichHacksAreListedAndWhichAreOff) {
  const std::string listed =
      "programs: \\\n"
      "  GL: \"Effet (release 1)\" effets-r1 --root \\n\\\n"
      "-\t\"Pointeur\"  /opt/effets/effets-pointeur --root \\n\\\n"
      "  effets-r10 --root \\n\n"
      "mode: one\n"
      "effets-r2: not a hack, outside the list\n";
  const auto found = xscreensaver::ListedSavers(listed, {"effets-r1", "effets-r2", "effets-pointeur"});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].saver, "effets-r1");
  EXPECT_TRUE(found[0].enabled);
  EXPECT_EQ(found[1].saver, "effets-pointeur");
  EXPECT_FALSE(found[1].enabled);
}

}  // namespace
