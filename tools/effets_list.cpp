// Prints the collection's programs from the shell's table: name, window title and a line on
// the effect, tab-separated, for the front door and the gallery.
#include <cstdio>

#include "shell/effect_shell.h"

int main() {
  for (std::size_t n = 0; n < kShellSettingsCount; ++n) {
    const ShellSettings& row = kShellSettings[n];
    std::printf("%s\t%s\t%s\n", row.program, row.title, row.summary);
  }
  return 0;
}
