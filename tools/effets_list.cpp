// Prints the collection's programs from the shell's table: name, window title and a line on
// the effect, tab-separated, for the front door and the gallery. With --pages: those and the
// window's width and height, for the web pages, laid out at the window's size before the program
// runs. With --still-frames: name and the frame that shows the effect, for the gallery's stills
// and the browser tests. With --xscreensaver: name, saver form, the saver's line in
// ~/.xscreensaver, the processor time a frame takes without a graphics card in ms ("-" where it
// was not measured) and whether that makes it slow (1 or 0), for its manual pages and
// description.
#include <cstdio>
#include <cstring>
#include <string>

#include "saver_name.h"
#include "saver_rates.h"
#include "shell/effect_shell.h"
#include "xscreensaver_settings.h"

int main(int argc, char** argv) {
  const char* option = argc == 2 ? argv[1] : "";
  const bool still_frames = std::strcmp(option, "--still-frames") == 0;
  const bool xscreensaver = std::strcmp(option, "--xscreensaver") == 0;
  const bool pages = std::strcmp(option, "--pages") == 0;
  if (argc > 2 || (argc == 2 && !still_frames && !xscreensaver && !pages)) {
    std::fprintf(stderr, "usage: effets_list [--pages | --still-frames | --xscreensaver]\n");
    return 2;
  }
  for (std::size_t n = 0; n < kShellSettingsCount; ++n) {
    const ShellSettings& row = kShellSettings[n];
    if (still_frames) {
      std::printf("%s\t%d\n", row.program, row.still_frame);
    } else if (pages) {
      std::printf("%s\t%s\t%s\t%d\t%d\n", row.program, row.title, row.summary, row.width, row.height);
    } else if (xscreensaver) {
      const std::string saver = SaverName(row.program);
      std::string cost = "-\t0";
      for (const SaverRate& rate : kSaverRates) {
        if (std::strcmp(rate.program, row.program) != 0) continue;
        cost = std::to_string(static_cast<int>(rate.cpu_ms_per_frame + 0.5)) + "\t" +
               (rate.cpu_ms_per_frame > kSlowMsPerFrame ? "1" : "0");
      }
      std::printf("%s\t%s\t%s\t%s\n", row.program, saver.c_str(),
                  xscreensaver::ProgramsEntry(row.title, saver).c_str(), cost.c_str());
    } else {
      std::printf("%s\t%s\t%s\n", row.program, row.title, row.summary);
    }
  }
  return 0;
}
