// The programs: entry of xscreensaver's settings file (~/.xscreensaver), read and edited as
// text so that everything else in the file stays exactly as it was.
//
// The entry is an X resource whose value runs over lines that end in a backslash; the hacks in
// it are separated by a literal \n, each as [-] [VISUAL:] ["TITLE"] COMMAND, where "-" turns
// the hack off and the quoted title is the name the settings list it under. The daemon selects
// a hack by its place in this list, so hacks are only ever added at its end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace xscreensaver {

// The line that lists a saver under its title, in the form Debian lists its own GL hacks:
// GL: "TITLE" COMMAND --root. COMMAND is the saver's name, or its full path where it is not
// installed in xscreensaver's folder of hacks.
std::string ProgramsEntry(std::string_view title, std::string_view command);

struct Listed {
  std::string saver;  // the file name of the hack's program
  bool enabled = true;
};

// The hacks the settings list whose program (by file name, wherever it lies) is one of savers,
// in the order listed.
std::vector<Listed> ListedSavers(const std::string& settings, const std::vector<std::string>& savers);

struct NewEntry {
  std::string saver;  // file name, to tell whether it is listed already
  std::string entry;  // as ProgramsEntry writes it
};

struct Edited {
  std::string text;                  // the whole file after the change
  std::vector<std::string> changed;  // the savers added or removed
  std::vector<std::string> kept;     // added: already listed; removed: sharing a line, left
};

// Adds each entry whose saver is not listed yet at the end of the programs: entry. Settings
// without one (an empty or missing file) get one that starts with the hacks of
// system_defaults, the text of xscreensaver's own defaults file (its *programs: resource), so
// that the person keeps every hack they had.
Edited AddEntries(const std::string& settings, const std::string& system_defaults,
                  const std::vector<NewEntry>& entries);

// Takes out the hacks whose program is one of savers. A line that lists one of them beside
// another hack is left as it is, and the saver reported as kept.
Edited RemoveEntries(const std::string& settings, const std::vector<std::string>& savers);

}  // namespace xscreensaver
