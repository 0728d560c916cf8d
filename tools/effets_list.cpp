// Prints the collection's programs from the shell's table: name, window title and a line on
// the effect, tab-separated, for the front door and the gallery. With --still-frames: name and
// the frame that shows the effect, for the gallery's stills and the browser tests.
#include <cstdio>
#include <cstring>

#include "shell/effect_shell.h"

int main(int argc, char** argv) {
  const bool still_frames = argc == 2 && std::strcmp(argv[1], "--still-frames") == 0;
  if (argc > 1 && !still_frames) {
    std::fprintf(stderr, "usage: effets_list [--still-frames]\n");
    return 2;
  }
  for (std::size_t n = 0; n < kShellSettingsCount; ++n) {
    const ShellSettings& row = kShellSettings[n];
    if (still_frames) {
      std::printf("%s\t%d\n", row.program, row.still_frame);
    } else {
      std::printf("%s\t%s\t%s\n", row.program, row.title, row.summary);
    }
  }
  return 0;
}
