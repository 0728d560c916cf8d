// effets-savers: puts the collection's screensavers into xscreensaver's list, or takes them
// out, by editing the programs: entry of ~/.xscreensaver and nothing else in it. The file as it
// was is kept beside it as ~/.xscreensaver.bak; the new one replaces it in one rename, as
// xscreensaver's settings program writes it, and the daemon reads it again before it next
// starts a screensaver.
//
//   effets-savers add [--leave-out-slow] [NAME...]
//   effets-savers remove [NAME...]
//   effets-savers list

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "saver_name.h"
#include "saver_rates.h"
#include "shell/effect_shell.h"
#include "xscreensaver_settings.h"

namespace {

// Where Debian's xscreensaver keeps its hacks (it looks there first) and its defaults, among
// them the list a person starts with.
constexpr const char* kHackFolder = "/usr/libexec/xscreensaver";
constexpr const char* kSystemDefaults = "/etc/X11/app-defaults/XScreenSaver";

struct Effect {
  const ShellSettings* row;
  std::string saver;
};

std::vector<Effect> AllEffects() {
  std::vector<Effect> effects;
  for (std::size_t n = 0; n < kShellSettingsCount; ++n) effects.push_back({&kShellSettings[n], SaverName(kShellSettings[n].program)});
  return effects;
}

const SaverRate* RateOf(const std::string& program) {
  for (const SaverRate& rate : kSaverRates) {
    if (program == rate.program) return &rate;
  }
  return nullptr;
}

int Usage(FILE* to, int status) {
  std::fprintf(to,
               "usage: effets-savers add [--leave-out-slow] [NAME...]\n"
               "       effets-savers remove [NAME...]\n"
               "       effets-savers list\n"
               "\n"
               "Adds the effets screensavers (all, or those named: effet_r1 or effets-r1, pointeur ...)\n"
               "to xscreensaver's list in ~/.xscreensaver, or takes them out; nothing else in the file\n"
               "changes, and the file as it was is kept as ~/.xscreensaver.bak. --leave-out-slow adds\n"
               "none that take more than %.0f ms of processor time a frame without a graphics card.\n"
               "list shows each one, whether it is listed and what it costs.\n",
               kSlowMsPerFrame);
  return status;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "effets-savers: %s\n", message.c_str());
  return 1;
}

std::string Home() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* user = getpwuid(getuid())) return user->pw_dir;
  return "";
}

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Writes text to path in one rename, with the mode given, so that the daemon never reads half
// a file and a failure leaves the old one.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode, std::string& error) {
  std::string temporary = path + ".effets-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot write in " + FolderOf(path) + ": " + std::strerror(errno);
    return false;
  }
  bool written = fchmod(fd, mode) == 0;
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    written = wrote > 0;
    if (written) done += static_cast<std::size_t>(wrote);
  }
  written = written && fsync(fd) == 0;
  const int saved_errno = errno;
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(written ? errno : saved_errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The program each name stands for, by its own name or its saver's.
std::optional<std::vector<Effect>> Chosen(const std::vector<std::string>& names) {
  const std::vector<Effect> all = AllEffects();
  if (names.empty()) return all;
  std::vector<Effect> chosen;
  for (const std::string& name : names) {
    bool found = false;
    for (const Effect& effect : all) {
      if (name == effect.row->program || name == effect.saver) {
        chosen.push_back(effect);
        found = true;
      }
    }
    if (!found) {
      std::fprintf(stderr, "effets-savers: no effect is called '%s'; effets-savers list names them\n", name.c_str());
      return std::nullopt;
    }
  }
  return chosen;
}

// Where the saver forms are: beside this program when it runs from a build, or installed in
// the folder of hacks. Bare names where xscreensaver finds them itself, full paths elsewhere.
std::string CommandOf(const std::string& saver) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::vector<std::string> folders;
  if (length > 0) {
    const std::string own = FolderOf(std::string(self, static_cast<std::size_t>(length)));
    folders.push_back(own);
    folders.push_back(own + "/" + EFFETS_SAVERS_FROM_BIN);
  }
  folders.push_back(kHackFolder);
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + saver;
    if (access(path.c_str(), X_OK) != 0) continue;
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real)) continue;
    return FolderOf(real) == kHackFolder ? saver : std::string(real);
  }
  return "";
}

struct SettingsFile {
  std::string path;      // the file itself, where ~/.xscreensaver is a link
  std::string text;      // empty where there is none yet
  bool exists = false;
  mode_t mode = 0644;
};

std::optional<SettingsFile> ReadSettings(std::string& error) {
  const std::string home = Home();
  if (home.empty()) {
    error = "cannot tell the home folder: HOME is not set";
    return std::nullopt;
  }
  SettingsFile file;
  file.path = home + "/.xscreensaver";
  char real[PATH_MAX];
  if (realpath(file.path.c_str(), real)) file.path = real;
  struct stat status;
  if (stat(file.path.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      error = "cannot read " + file.path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    const mode_t mask = umask(0);
    umask(mask);
    file.mode = 0666 & ~mask;
    return file;
  }
  if (!S_ISREG(status.st_mode)) {
    error = file.path + " is not a file";
    return std::nullopt;
  }
  const auto text = ReadText(file.path);
  if (!text) {
    error = "cannot read " + file.path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  file.text = *text;
  file.exists = true;
  file.mode = status.st_mode & 07777;
  return file;
}

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Keeps the old file as .bak and puts the new one in its place.
int Save(const SettingsFile& file, const std::string& text) {
  std::string error;
  if (file.exists && !ReplaceFile(file.path + ".bak", file.text, file.mode, error)) return Fail(error);
  if (!ReplaceFile(file.path, text, file.mode, error)) return Fail(error);
  return 0;
}

int Add(const std::vector<std::string>& names, bool leave_out_slow) {
  const auto chosen = Chosen(names);
  if (!chosen) return 2;
  std::string error;
  const auto file = ReadSettings(error);
  if (!file) return Fail(error);

  std::vector<xscreensaver::NewEntry> entries;
  std::vector<std::string> slow, missing;
  for (const Effect& effect : *chosen) {
    const SaverRate* rate = RateOf(effect.row->program);
    if (leave_out_slow && rate && rate->cpu_ms_per_frame > kSlowMsPerFrame) {
      slow.push_back(effect.saver);
      continue;
    }
    const std::string command = CommandOf(effect.saver);
    if (command.empty()) {
      missing.push_back(effect.saver);
      continue;
    }
    entries.push_back({effect.saver, xscreensaver::ProgramsEntry(effect.row->title, command)});
  }
  if (!missing.empty()) return Fail("cannot find " + Join(missing) + " in " + kHackFolder + "; is the package installed?");

  const xscreensaver::Edited edited =
      xscreensaver::AddEntries(file->text, file->exists ? file->text : ReadText(kSystemDefaults).value_or(""), entries);
  if (!slow.empty()) std::printf("left out as slow without a graphics card: %s\n", Join(slow).c_str());
  if (!edited.kept.empty()) std::printf("listed already, left as they are: %s\n", Join(edited.kept).c_str());
  if (edited.changed.empty()) {
    std::printf("%s is unchanged\n", file->path.c_str());
    return 0;
  }
  if (const int status = Save(*file, edited.text)) return status;
  std::printf("added %zu screensavers to %s%s\n", edited.changed.size(), file->path.c_str(),
              file->exists ? (" (as it was: " + file->path + ".bak)").c_str()
                           : ", a new file whose list starts with xscreensaver's own");
  std::printf("xscreensaver lists them under their titles from its next screensaver on\n");
  return 0;
}

int Remove(const std::vector<std::string>& names) {
  const auto chosen = Chosen(names);
  if (!chosen) return 2;
  std::string error;
  const auto file = ReadSettings(error);
  if (!file) return Fail(error);
  std::vector<std::string> savers;
  for (const Effect& effect : *chosen) savers.push_back(effect.saver);
  const xscreensaver::Edited edited = xscreensaver::RemoveEntries(file->text, savers);
  if (!edited.kept.empty()) {
    std::printf("left in, on a line with another screensaver (xscreensaver-settings takes them out): %s\n",
                Join(edited.kept).c_str());
  }
  if (edited.changed.empty()) {
    std::printf("none of them is listed in %s\n", file->path.c_str());
    return edited.kept.empty() ? 0 : 1;
  }
  if (const int status = Save(*file, edited.text)) return status;
  std::printf("took %zu screensavers out of %s (as it was: %s.bak)\n", edited.changed.size(), file->path.c_str(),
              file->path.c_str());
  return 0;
}

int List() {
  std::string error;
  const auto file = ReadSettings(error);
  if (!file) return Fail(error);
  std::vector<std::string> savers;
  for (const Effect& effect : AllEffects()) savers.push_back(effect.saver);
  const auto listed = xscreensaver::ListedSavers(file->text, savers);
  std::printf("%-16s %-28s %-11s %s\n", "SCREENSAVER", "TITLE", "LISTED", "WITHOUT A GRAPHICS CARD");
  for (const Effect& effect : AllEffects()) {
    const char* state = "no";
    for (const auto& hack : listed) {
      if (hack.saver == effect.saver) state = hack.enabled ? "yes" : "turned off";
    }
    std::string cost = "-";
    if (const SaverRate* rate = RateOf(effect.row->program)) {
      char text[96];
      std::snprintf(text, sizeof text, "%.0f ms a frame%s", rate->cpu_ms_per_frame,
                    rate->cpu_ms_per_frame > kSlowMsPerFrame ? ", slow" : "");
      cost = text;
    }
    std::printf("%-16s %-28s %-11s %s\n", effect.saver.c_str(), effect.row->title, state, cost.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage(stderr, 2);
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") return Usage(stdout, 0);
  bool leave_out_slow = false;
  std::vector<std::string> names;
  for (std::size_t n = 1; n < args.size(); ++n) {
    if (args[n] == "--leave-out-slow" && command == "add") {
      leave_out_slow = true;
    } else if (args[n] == "--help") {
      return Usage(stdout, 0);
    } else if (!args[n].empty() && args[n][0] == '-') {
      std::fprintf(stderr, "effets-savers: unknown option '%s'\n", args[n].c_str());
      return Usage(stderr, 2);
    } else {
      names.push_back(args[n]);
    }
  }
  if (command == "add") return Add(names, leave_out_slow);
  if (command == "remove") return Remove(names);
  if (command == "list" && names.empty()) return List();
  if (command == "list") return Usage(stderr, 2);
  std::fprintf(stderr, "effets-savers: unknown command '%s'\n", command.c_str());
  return Usage(stderr, 2);
}
