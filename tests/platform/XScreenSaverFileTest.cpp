/*
 * Checks the code that points an xscreensaver preferences file at one screen-saver program.
 * XScreenSaverCommand turns an absolute path into a command word followed by -root.
 * ChooseInXScreenSaverFile edits the file's text in memory: it adds or replaces that entry in the
 * programs: list and sets mode: to one and selected: to the entry's index. ChooseXScreenSaver does
 * the whole job on ~/.xscreensaver in a home folder and returns the log line. Text it cannot
 * parse, a symbolic link and a folder must each be refused with a reason in words and left exactly
 * as they were.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/posix/XScreenSaverFile.h"
#include "support/TestSupport.h"

namespace {

using platform::posix::ChooseInXScreenSaverFile;
using platform::posix::ChooseXScreenSaver;
using platform::posix::XScreenSaverCommand;

// An absolute path with nothing that needs quoting, so its command stays a bare word; every
// expected text below contains it.
const std::string kSaver = "/opt/savers/Harbour.scr";

// The file xscreensaver's own settings program writes, shortened.
const std::string kWrittenBySettings =
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06 for ann on Mon Dec 14 10:02:11 2026.\n"
    "\n"
    "timeout:\t0:10:00\n"
    "mode:\t\trandom\n"
    "selected:\t-1\n"
    "\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsproingies -root\t\t    \\n\\\n"
    "  \"Qix (solid)\" \t\tqix -root -solid -segments 100\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:\t10\n";

TEST(XScreenSaverFile, CommandNamesTheFileAsOneShellWord) {
  EXPECT_EQ(XScreenSaverCommand("/opt/savers/Harbour.scr"), "/opt/savers/Harbour.scr -root");
  // Spaces, $, ; and backquotes are wrapped in single quotes, inside which the shell expands none
  // of them.
  EXPECT_EQ(XScreenSaverCommand("/opt/my savers/Hä$r;b`our.scr"), "'/opt/my savers/Hä$r;b`our.scr' -root");
  // A colon could read as a visual name in front of the command.
  EXPECT_EQ(XScreenSaverCommand("/opt/a:b.scr"), "'/opt/a:b.scr' -root");
  // A single quote cannot appear inside single quotes. The two characters backslash and n end an
  // entry in the programs: list, and a real newline would end the line. A relative or empty path
  // names no fixed file. Each of these gets an empty command, which leaves the caller nothing to
  // write.
  for (const char* unsafe : {"/opt/it's.scr", "/opt/a\\nb.scr", "/opt/a\nb.scr", "relative.scr", ""})
    EXPECT_EQ(XScreenSaverCommand(unsafe), "") << unsafe;
}

// Each kind of file the user may have, and the file after the edit.
TEST(XScreenSaverFile, EntryIsAddedOrReplacedAndSelectedKeepingEveryOtherLine) {
  // One starting file, the whole text expected after the edit, and the index the saver must end up
  // at.
  struct Case {
    const char* what;
    // nullopt stands for no file at all. Unlike an empty string, it also gets the header comment
    // line.
    std::optional<std::string> before;
    // Lines other than mode:, selected: and the saver's own entry come back byte for byte. A
    // missing mode: or selected: line goes in just before programs:, and a value continued over
    // lines collapses to one line. An existing entry, even one disabled with "- " or carrying a
    // visual name and other arguments, is rewritten in place as the bare command with -root.
    std::string after;
    // Zero-based position in programs:. In the settings program's file, maze, sproingies and Qix
    // come first, so the appended entry is 3 and selected: goes from -1 to 3.
    int selected;
  } cases[] = {
      {"no file", std::nullopt,
       "# XScreenSaver preferences\n"
       "mode:\t\tone\n"
       "selected:\t0\n"
       "programs:\t\\\n"
       "\t\t/opt/savers/Harbour.scr -root\t\\n\n",
       0},
      {"an empty file", "",
       "mode:\t\tone\nselected:\t0\nprograms:\t\\\n\t\t/opt/savers/Harbour.scr -root\t\\n\n", 0},
      {"settings and comments, no list", "# mine\ntimeout: 0:05:00\n! old-style comment\nlock:\tFalse",
       "# mine\ntimeout: 0:05:00\n! old-style comment\nlock:\tFalse\n"
       "mode:\t\tone\nselected:\t0\nprograms:\t\\\n\t\t/opt/savers/Harbour.scr -root\t\\n\n",
       0},
      {"the file xscreensaver's settings program writes", kWrittenBySettings,
       "# XScreenSaver Preferences File\n"
       "# Written by xscreensaver-settings 6.06 for ann on Mon Dec 14 10:02:11 2026.\n"
       "\n"
       "timeout:\t0:10:00\n"
       "mode:\t\tone\n"
       "selected:\t3\n"
       "\n"
       "programs:\t\t\t\t\t\t\t      \\\n"
       "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
       "- GL: \t\t\t\tsproingies -root\t\t    \\n\\\n"
       "  \"Qix (solid)\" \t\tqix -root -solid -segments 100\t    \\n\\\n"
       "\t\t/opt/savers/Harbour.scr -root\t\\n\\\n"
       "\n"
       "\n"
       "pointerHysteresis:\t10\n",
       3},
      {"an entry for this file already, disabled, with a visual and other arguments",
       "mode: random\n"
       "programs: \\\n"
       "  maze -root \\n\\\n"
       "- GL: /opt/savers/Harbour.scr -window  \\n\\\n"
       "  qix -root \\n\\\n"
       "\n",
       "mode: one\n"
       "selected:\t1\n"
       "programs: \\\n"
       "  maze -root \\n\\\n"
       "/opt/savers/Harbour.scr -root  \\n\\\n"
       "  qix -root \\n\\\n"
       "\n",
       1},
      {"an entry for this file in quotes, among other files of the same name",
       "programs: \\\n"
       "  /elsewhere/Harbour.scr -root \\n\\\n"
       "  '/opt/savers/Harbour.scr' \\n\\\n"
       "  \"/opt/savers/\"Harbour.scr -root \\n\\\n"
       "\n"
       "selected: 7\n",
       "mode:\t\tone\n"
       "programs: \\\n"
       "  /elsewhere/Harbour.scr -root \\n\\\n"
       "  /opt/savers/Harbour.scr -root \\n\\\n"
       "  \"/opt/savers/\"Harbour.scr -root \\n\\\n"
       "\n"
       "selected: 1\n",
       1},
      {"a list on one line", "programs: maze -root\nmode: off\n",
       "selected:\t1\nprograms: maze -root \\n\\\n\t\t/opt/savers/Harbour.scr -root\t\\n\nmode: one\n", 1},
      {"a list whose last entry goes on over lines without its \\n",
       "programs: \\\n  maze \\\n    -root\nselected: 0\nmode: one\n",
       "programs: \\\n  maze \\\n    -root \\n\\\n\t\t/opt/savers/Harbour.scr -root\t\\n\nselected: 1\nmode: "
       "one\n",
       1},
      {"our entry over two lines",
       "programs: \\\n  /opt/savers/Harbour.scr \\\n    -root -x \\n\\\n  maze -root \\n\n",
       "mode:\t\tone\nselected:\t0\nprograms: \\\n  /opt/savers/Harbour.scr -root \\n\\\n  maze -root \\n\n",
       0},
      {"an empty list at the end of the file, without a line end", "timeout: 1\nprograms:",
       "timeout: 1\nmode:\t\tone\nselected:\t0\nprograms:\\\n\t\t/opt/savers/Harbour.scr -root\t\\n\n", 0},
      {"a file that ends inside the list", "programs: \\\n  maze -root \\n\\",
       "mode:\t\tone\nselected:\t1\nprograms: \\\n  maze -root \\n\\\n\t\t/opt/savers/Harbour.scr "
       "-root\t\\n\n",
       1},
      {"a value that goes on over lines before the list", "mode: \\\n  random\nprograms: maze -root \\n\n",
       "mode: one\nselected:\t1\nprograms: maze -root \\n\\\n\t\t/opt/savers/Harbour.scr -root\t\\n\n", 1},
  };
  // Each case runs twice. The second run starts from the first result, so the code must recognise
  // the line it wrote itself, tabs and all, as the saver's entry.
  for (const Case& c : cases) {
    const auto choice = ChooseInXScreenSaverFile(c.before, kSaver);
    // An ASSERT, because a refused edit leaves no text worth comparing; the reason is printed to
    // show why.
    ASSERT_TRUE(choice.ok) << c.what << ": " << choice.reason;
    EXPECT_EQ(choice.text, c.after) << c.what;
    EXPECT_EQ(choice.selected, c.selected) << c.what;
    // Choosing again finds the entry it wrote and changes nothing.
    const auto again = ChooseInXScreenSaverFile(choice.text, kSaver);
    ASSERT_TRUE(again.ok) << c.what;
    EXPECT_EQ(again.text, choice.text) << c.what;
    EXPECT_EQ(again.selected, choice.selected) << c.what;
  }
}

// A refusal gives ok false and a reason fit for the log, with lines counted from 1. A path
// XScreenSaverCommand rejects fails even in a valid file.
TEST(XScreenSaverFile, FileItCannotMakeSenseOfIsLeftAlone) {
  struct Case {
    const char* what;
    // For the binary case the text is built with an explicit length: the ten characters of "mode:
    // one\n" plus three control bytes make 13. Built from a plain C string, it would stop at the
    // NUL.
    std::string text;
    std::string path;
    std::string reason;
  } cases[] = {
      {"a line that is no setting", "timeout: 1\nthis is not a setting\n", kSaver, "line 2 is not a setting"},
      {"binary data", std::string("mode: one\n\0\x01\x02", 13), kSaver, "it is not text"},
      {"two lists", "programs: a \\n\nmode: one\nprograms: b \\n\n", kSaver,
       "it sets programs: twice (lines 1 and 3)"},
      {"a path that cannot be written", "mode: one\n", "/opt/it's.scr",
       "the program's path cannot be written there safely"},
  };
  for (const Case& c : cases) {
    const auto choice = ChooseInXScreenSaverFile(c.text, c.path);
    EXPECT_FALSE(choice.ok) << c.what;
    EXPECT_EQ(choice.reason, c.reason) << c.what;
  }
}

// The whole job on real files: written atomically with the old file's mode; a link, a
// folder or a file it cannot understand stays exactly as it was, and the log line says why.
TEST(XScreenSaverFile, WritesTheUsersFileAtomicallyAndNeverThroughALink) {
  // A fresh folder with no .xscreensaver yet, so the first call must create exactly the text the
  // in-memory edit makes from no file.
  zt::TempDir home;
  const std::string file = home.File(".xscreensaver");
  EXPECT_EQ(ChooseXScreenSaver(home.Path(), kSaver),
            "xscreensaver: " + file + " runs entry 0: /opt/savers/Harbour.scr -root");
  EXPECT_EQ(zt::ReadText(file), ChooseInXScreenSaverFile(std::nullopt, kSaver).text);

  zt::WriteText(file, kWrittenBySettings);
  // An unusual mode that the rewritten file has to carry over.
  chmod(file.c_str(), 0640);
  // A hard link gives the old file's data a second name. A rewrite in place would change "old" as
  // well, so "old" keeping its text shows that a new file replaced the name.
  ASSERT_EQ(link(file.c_str(), home.File("old").c_str()), 0);
  EXPECT_EQ(ChooseXScreenSaver(home.Path(), kSaver),
            "xscreensaver: " + file + " runs entry 3: /opt/savers/Harbour.scr -root");
  EXPECT_EQ(zt::ReadText(file), ChooseInXScreenSaverFile(kWrittenBySettings, kSaver).text);
  EXPECT_EQ(zt::ReadText(home.File("old")), kWrittenBySettings);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The folder should hold just .xscreensaver and old; a third regular file would be a leftover
  // temporary file.
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(home.Path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2u) << "a temporary file was left beside it";

  zt::TempDir other;
  const std::string target = other.File("dotfiles-xscreensaver");
  zt::WriteText(target, "mode: random\n");
  std::filesystem::remove(file);
  // The link points into another folder. Nothing may be written through it, and the link itself
  // must survive.
  ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
  EXPECT_EQ(ChooseXScreenSaver(home.Path(), kSaver),
            "xscreensaver: " + file + " is left as it is: it is a symbolic link");
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(zt::ReadText(target), "mode: random\n");

  std::filesystem::remove(file);
  zt::WriteText(file, "garbage\n");
  EXPECT_EQ(ChooseXScreenSaver(home.Path(), kSaver),
            "xscreensaver: " + file + " is left as it is: line 1 is not a setting");
  EXPECT_EQ(zt::ReadText(file), "garbage\n");

  std::filesystem::remove(file);
  // A folder under the file's name is refused before any reading.
  std::filesystem::create_directory(file);
  EXPECT_EQ(ChooseXScreenSaver(home.Path(), kSaver),
            "xscreensaver: " + file + " is left as it is: it is not a plain file");
  // An empty home path gives its own log line and touches nothing.
  EXPECT_EQ(ChooseXScreenSaver("", kSaver), "xscreensaver: no home folder, no ~/.xscreensaver to write");
}

}  // namespace
