// Every saver form under Debian's real xscreensaver, on a private Xvfb, as a person gets them:
// the build installed (as the package installs it, under a folder of the test's), the daemon
// running as an unprivileged user (it starts no hack as root) with that person's
// ~/.xscreensaver, and the installed effets-savers adding the effects to its list. Each is then
// selected by its title with xscreensaver-command, must fill the screen and move, must end when
// the next is selected, and the daemon's log must say it ended by SIGTERM, not abnormally.
// effets-savers remove gives back the file as it was. The line each manual page gives for the
// list, pasted in, starts its hack too.

#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "built_programs.h"
#include "saver_name.h"
#include "startup_table.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace x_session;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether the process still exists and is not a zombie.
bool Alive(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t after_name = stat.rfind(')');
  return after_name != std::string::npos && after_name + 2 < stat.size() && stat[after_name + 2] != 'Z';
}

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + kHungAfter;
  while (Clock::now() < deadline) {
    if (done()) return true;
    Sleep(std::chrono::milliseconds(20));
  }
  return done();
}

// The processes running a program from the folder, however they were named when started.
std::vector<pid_t> ProcessesFrom(const fs::path& folder) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    const fs::path program = fs::read_symlink(entry.path() / "exe", unreadable);
    if (!unreadable && program.parent_path() == folder && Alive(std::stoi(name))) found.push_back(std::stoi(name));
  }
  return found;
}

// One hack started by the daemon, as its log says: "forked "COMMAND" in pid N on window W".
struct Launched {
  pid_t pid = 0;
  Window window = 0;
  std::string command;
};

// The hacks of the programs: entry of a settings file, in the order the daemon numbers them
// from 1: the entry's lines joined where they end in a backslash, split at each \n.
std::vector<std::string> ListedHacks(const std::string& settings) {
  std::istringstream lines(settings);
  std::string line, value;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (!inside && std::regex_search(line, std::regex("^[ \t]*programs[ \t]*:"))) {
      inside = true;
      line = line.substr(line.find(':') + 1);
    } else if (!inside) {
      continue;
    }
    const bool goes_on = !line.empty() && line.back() == '\\';
    value += goes_on ? line.substr(0, line.size() - 1) : line;
    if (!goes_on) break;
  }
  std::vector<std::string> hacks;
  for (std::size_t start = 0, end; start < value.size(); start = end + 2) {
    end = value.find("\\n", start);
    if (end == std::string::npos) end = value.size();
    const std::string hack = value.substr(start, end - start);
    if (hack.find_first_not_of(" \t") != std::string::npos) hacks.push_back(hack);
  }
  return hacks;
}

// The number xscreensaver-command -select takes for the hack listed under the title; 0 if none.
int NumberOf(const std::string& settings, const std::string& title) {
  const std::vector<std::string> hacks = ListedHacks(settings);
  for (std::size_t n = 0; n < hacks.size(); ++n) {
    if (hacks[n].find("\"" + title + "\"") != std::string::npos) return int(n) + 1;
  }
  return 0;
}

// The line a manual page shows for the list, as it reads on the screen: the roff escapes of
// the minus sign and the backslash undone.
std::string LineFromManualPage(const fs::path& page, const std::string& saver) {
  FILE* text = popen(("zcat '" + page.string() + "'").c_str(), "r");
  std::string roff;
  char buffer[4096];
  for (std::size_t got; text && (got = fread(buffer, 1, sizeof buffer, text)) > 0;) roff.append(buffer, got);
  if (text) pclose(text);
  std::istringstream lines(roff);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("GL:") == std::string::npos) continue;
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(\\e)"), "\\");
    const std::size_t end = line.find(" \\n\\");
    if (line.find(saver) != std::string::npos && end != std::string::npos) {
      return line.substr(line.find_first_not_of(' '), end - line.find_first_not_of(' '));
    }
  }
  return "";
}

class UnderXscreensaver : public testing::Test {
 protected:
  static inline std::unique_ptr<XServer> x;
  static inline fs::path folder, hacks, bin, manual_pages, home, log;
  static inline std::string person_settings;
  static inline std::unique_ptr<Process> daemon;
  static inline std::vector<std::string> user_prefix;  // runs a command as the daemon's user
  static inline std::string setup_failure;

  static void SetUpTestSuite() {
    if (!OnPath("xscreensaver") || !OnPath("xscreensaver-command")) {
      setup_failure = "missing package xscreensaver (Debian: xscreensaver xscreensaver-gl)";
      return;
    }
    x = std::make_unique<XServer>("640x480x24");
    char folder_template[] = "/tmp/effets-desktop-XXXXXX";
    folder = mkdtemp(folder_template);
    home = folder / "home";
    log = home / "xscreensaver.log";
    fs::create_directories(home);

    // xscreensaver starts no hack as root: as root, the daemon runs as nobody, which may not be
    // able to read the build (under /root, say), so the build is installed where it can.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (uid == 0) {
      const passwd* nobody = getpwnam("nobody");
      if (!nobody) {
        setup_failure = "no user nobody to run xscreensaver as";
        return;
      }
      uid = nobody->pw_uid;
      gid = nobody->pw_gid;
      user_prefix = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                     "--clear-groups", "--"};
    }
    // The build installed as the package installs it, under a folder the daemon's user can read.
    const fs::path root = folder / "root";
    const std::string install = "DESTDIR='" + root.string() + "' '" + EFFETS_CMAKE + "' --install '" +
                                EFFETS_BUILD_DIR + "' >'" + (folder / "install.log").string() + "' 2>&1";
    if (std::system(install.c_str()) != 0) {
      setup_failure = "cmake --install failed:\n" + ReadFile(folder / "install.log");
      return;
    }
    hacks = root.string() + EFFETS_INSTALLED_HACKS;
    bin = root.string() + EFFETS_INSTALLED_BIN;
    manual_pages = root.string() + EFFETS_INSTALLED_MAN6;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms(0755));
    }
    chmod(folder.c_str(), 0755);

    // A person's settings as xscreensaver-settings writes them, with two of its own hacks
    // listed; one hack, chosen by the test; no locking, fading, splash or power saving.
    person_settings =
        "# XScreenSaver Preferences File\n"
        "mode:\t\tone\nselected:\t0\ntimeout:\t8:00:00\ncycle:\t\t0\nlock:\t\tFalse\nfade:\t\tFalse\n"
        "unfade:\t\tFalse\nsplash:\t\tFalse\ndpmsEnabled:\tFalse\ngrabDesktopImages:\tFalse\n"
        "programs:\t\t\t\t\t\t\t\t      \\\n"
        "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
        "  GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\n"
        "\n"
        "pointerHysteresis:\t10\n";
    std::ofstream(home / ".xscreensaver") << person_settings;
    for (const auto& entry : fs::recursive_directory_iterator(home)) lchown(entry.path().c_str(), uid, gid);
    lchown(home.c_str(), uid, gid);

    std::vector<std::string> args = user_prefix;
    // Debian's xscreensaver finds hacks named without a path in its folder of hacks: here, the
    // folder they were installed in.
    args.insert(args.end(), {"/usr/bin/env", "HOME=" + home.string(), "PATH=" + hacks.string() + ":/usr/bin:/bin",
                             "xscreensaver", "-no-splash", "-verbose", "-log", log.string()});
    daemon = std::make_unique<Process>(args[0], std::vector<std::string>(args.begin() + 1, args.end()), x->name());
    // Ready once it answers a command.
    if (!WaitFor([] { return Command({"-time"}) == 0 || !daemon->Running(); }) || !daemon->Running()) {
      setup_failure = "xscreensaver did not start: " + Describe(*daemon) + "\nits log:\n" + ReadFile(log);
    }
  }

  static void TearDownTestSuite() {
    daemon.reset();
    x.reset();
    if (!folder.empty()) fs::remove_all(folder);
  }

  void SetUp() override {
    if (setup_failure.rfind("missing package", 0) == 0) GTEST_SKIP() << setup_failure;
    ASSERT_EQ(setup_failure, "");
  }

  // A program run as the daemon's user, with its HOME; its status.
  static int RunAsUser(const std::string& program, const std::vector<std::string>& options, std::string* stderr_text = nullptr) {
    std::vector<std::string> args = user_prefix;
    args.insert(args.end(), {"/usr/bin/env", "HOME=" + home.string(), program});
    args.insert(args.end(), options.begin(), options.end());
    Process command(args[0], std::vector<std::string>(args.begin() + 1, args.end()), x->name());
    const std::optional<Exit> exit = command.WaitForExit();
    if (stderr_text) *stderr_text = command.Stderr();
    return exit && exit->exited ? exit->status : -1;
  }

  // xscreensaver-command with the options; its status.
  static int Command(const std::vector<std::string>& options) { return RunAsUser("xscreensaver-command", options); }

  static std::string Settings() { return ReadFile(home / ".xscreensaver"); }

  // Selects the hack listed under the title and waits for the daemon to start it.
  static std::optional<Launched> Select(const std::string& title, const std::string& saver) {
    const int number = NumberOf(Settings(), title);
    if (number == 0) {
      ADD_FAILURE() << "\"" << title << "\" is not in the list:\n" << Settings();
      return std::nullopt;
    }
    const std::size_t log_size = ReadFile(log).size();
    if (Command({"-select", std::to_string(number)}) != 0) {
      ADD_FAILURE() << "xscreensaver-command -select " << number << " failed";
      return std::nullopt;
    }
    const std::optional<Launched> launched = WaitForLaunch(saver, log_size);
    if (!launched) ADD_FAILURE() << saver << " not started; the log:\n" << ReadFile(log);
    return launched;
  }

  // The hack the daemon stopped ended by SIGTERM, as its log says.
  static void ExpectEndedBySigterm(const Launched& previous) {
    EXPECT_TRUE(WaitFor([&] { return !Alive(previous.pid); })) << previous.command << " still runs";
    const std::string ended = "child pid " + std::to_string(previous.pid) + " (";
    EXPECT_TRUE(WaitFor([&] { return ReadFile(log).find(ended) != std::string::npos; })) << ReadFile(log);
    const std::string text = ReadFile(log);
    const std::size_t at = text.find(ended);
    const std::string line = at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(line.find("SIGTERM"), std::string::npos) << line;
    EXPECT_EQ(line.find("abnormally"), std::string::npos) << line;
  }

  // The hack's picture, once it spreads across the middle of its screen-wide window.
  static std::optional<Picture> WaitForPictureAcrossTheMiddle(Display* display, Window window) {
    const int width = WidthOfScreen(DefaultScreenOfDisplay(display));
    return WaitForPicture(display, window, [&](const Picture& p) {
      return p.FirstLitColumn() >= 0 && p.FirstLitColumn() < width / 2 && p.LastLitColumn() > width / 2;
    });
  }

  // Selects every built program's hack by its title, in turn: each must start, `check` looks at
  // it, and the one before it must end by SIGTERM. Each is left to draw before the next is
  // chosen, as a person's saver runs for minutes: one stopped before it has found its window
  // rightly says it has none. Deactivating then leaves none running, and the daemon never saw
  // one end abnormally.
  static void SelectEachInTurn(const std::function<void(const Launched&)>& check) {
    std::optional<Launched> previous;
    for (const char* program : kBuiltPrograms) {
      const std::string saver = SaverName(program);
      SCOPED_TRACE(saver);
      const std::optional<Launched> launched = Select(ExpectedRowFor(program).title, saver);
      ASSERT_TRUE(launched);
      if (previous) ExpectEndedBySigterm(*previous);
      check(*launched);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(WaitForPictureAcrossTheMiddle(x->display(), launched->window)) << "no picture across the middle of the screen";
      previous = launched;
    }
    ASSERT_EQ(Command({"-deactivate"}), 0);
    EXPECT_TRUE(WaitFor([] { return ProcessesFrom(hacks).empty(); })) << "a hack still runs after deactivating";
    EXPECT_EQ(ReadFile(log).find("abnormally"), std::string::npos) << ReadFile(log);
  }

  // The daemon's account of the saver it started after `after` characters of its log, named
  // by its path or by its name alone.
  static std::optional<Launched> WaitForLaunch(const std::string& saver, std::size_t after) {
    const std::regex forked("forked \"((/[^ \"]*)?/)?" + saver + " --root\" in pid ([0-9]+) on window (0x[0-9a-f]+)");
    std::optional<Launched> launched;
    WaitFor([&] {
      const std::string text = ReadFile(log);
      std::smatch match;
      const std::string rest = text.size() > after ? text.substr(after) : "";
      if (std::regex_search(rest, match, forked)) {
        launched = Launched{pid_t(std::stol(match[3])), Window(std::stoul(match[4], nullptr, 16)), match[0]};
      }
      return launched.has_value();
    });
    return launched;
  }
};

TEST_F(UnderXscreensaver, EffetsSaversAddsEachEffectWhichTheDaemonStartsByItsTitleAndRemoveUndoesIt) {
  std::string complaint;
  ASSERT_EQ(RunAsUser((bin / "effets-savers").string(), {"add"}, &complaint), 0) << complaint;
  EXPECT_EQ(ReadFile(home / ".xscreensaver.bak"), person_settings);
  // The person's own hacks keep their numbers.
  const std::vector<std::string> listed = ListedHacks(Settings());
  ASSERT_GE(listed.size(), 2u);
  EXPECT_NE(listed[0].find("maze --root"), std::string::npos);
  EXPECT_NE(listed[1].find("superquadrics --root"), std::string::npos);

  Display* display = x->display();
  const Rect screen{0, 0, WidthOfScreen(DefaultScreenOfDisplay(display)), HeightOfScreen(DefaultScreenOfDisplay(display))};
  SelectEachInTurn([&](const Launched& launched) {
    // The hack's window covers the screen, and its picture spreads across it and changes.
    const Rect rect = Geometry(display, launched.window);
    EXPECT_EQ(rect.width, screen.width);
    EXPECT_EQ(rect.height, screen.height);
    const std::optional<Picture> spread = WaitForPictureAcrossTheMiddle(display, launched.window);
    ASSERT_TRUE(spread) << "no picture across the middle of the screen";
    EXPECT_TRUE(WaitForNewFrame(display, launched.window, *spread)) << "the picture never changed";
  });
  if (HasFatalFailure()) return;

  ASSERT_EQ(RunAsUser((bin / "effets-savers").string(), {"remove"}, &complaint), 0) << complaint;
  EXPECT_EQ(Settings(), person_settings);
}

TEST_F(UnderXscreensaver, TheLineEachManualPageGivesStartsItsHackWhenPasted) {
  // Each line pasted into the list as the page shows it, in the person's file.
  std::string pasted = person_settings;
  const std::string last_hack = "superquadrics --root\t\t\t    \\n";
  std::string lines;
  for (const char* program : kBuiltPrograms) {
    const std::string saver = SaverName(program);
    const std::string line = LineFromManualPage(manual_pages / (saver + ".6.gz"), saver);
    ASSERT_NE(line, "") << "no line for the list in " << saver << "(6)";
    lines += "\\\n  " + line + " \\n";
  }
  pasted.replace(pasted.find(last_hack), last_hack.size(), last_hack + lines);
  std::ofstream(home / ".xscreensaver") << pasted;

  SelectEachInTurn([](const Launched& launched) {
    // Named without a path, as the page gives it.
    EXPECT_EQ(launched.command.find('/'), std::string::npos) << launched.command;
  });
}

}  // namespace
