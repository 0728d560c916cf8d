// Every saver form under Debian's real xscreensaver, on a private Xvfb: the daemon runs as an
// unprivileged user (it starts no hack as root) with a ~/.xscreensaver that lists the built
// hacks under their titles; each is selected in turn with xscreensaver-command, must fill the
// screen and move, must end when the next is selected, and the daemon's log must say it ended
// by SIGTERM, not abnormally. Deactivating leaves no hack running.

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
using namespace window_test;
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

// The processes whose command line starts with a path in the folder.
std::vector<pid_t> ProcessesFrom(const fs::path& folder) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string command = ReadFile(entry.path() / "cmdline");
    if (command.rfind(folder.string() + "/", 0) == 0 && Alive(std::stoi(name))) found.push_back(std::stoi(name));
  }
  return found;
}

// One hack started by the daemon, as its log says: "forked "COMMAND" in pid N on window W".
struct Launched {
  pid_t pid = 0;
  Window window = 0;
};

class UnderXscreensaver : public testing::Test {
 protected:
  static inline std::unique_ptr<XServer> x;
  static inline fs::path folder, hacks, home, log;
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
    hacks = folder / "hacks";
    home = folder / "home";
    log = home / "xscreensaver.log";
    fs::create_directories(hacks);
    fs::create_directories(home);

    // xscreensaver starts no hack as root: as root, the daemon runs as nobody, which may not be
    // able to read the build (under /root, say), so the hacks are copied where it can.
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
    chmod(folder.c_str(), 0755);
    chmod(hacks.c_str(), 0755);
    std::ostringstream programs;
    programs << "programs:\t\\\n";
    for (const char* program : kBuiltPrograms) {
      const std::string saver = SaverName(program);
      fs::copy_file(fs::path(EFFETS_BIN_DIR) / saver, hacks / saver, fs::copy_options::overwrite_existing);
      chmod((hacks / saver).c_str(), 0755);
      // The quoted title is the name the settings list the hack under.
      programs << "  GL: \"" << ExpectedRowFor(program).title << "\" " << (hacks / saver).string() << " --root \\n\\\n";
    }
    std::ofstream settings(home / ".xscreensaver");
    // One hack, chosen by the test; no locking, fading, splash or power saving to wait for.
    settings << "mode:\tone\nselected:\t0\ntimeout:\t8:00:00\ncycle:\t0\nlock:\tFalse\nfade:\tFalse\n"
             << "unfade:\tFalse\nsplash:\tFalse\ndpmsEnabled:\tFalse\ngrabDesktopImages:\tFalse\n"
             << programs.str() << "\n";
    settings.close();
    for (const auto& entry : fs::recursive_directory_iterator(home)) lchown(entry.path().c_str(), uid, gid);
    lchown(home.c_str(), uid, gid);

    std::vector<std::string> args = user_prefix;
    args.insert(args.end(), {"/usr/bin/env", "HOME=" + home.string(), "xscreensaver", "-no-splash", "-verbose", "-log",
                             log.string()});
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

  // xscreensaver-command with the options, as the daemon's user; its status.
  static int Command(const std::vector<std::string>& options) {
    std::vector<std::string> args = user_prefix;
    args.insert(args.end(), {"/usr/bin/env", "HOME=" + home.string(), "xscreensaver-command"});
    args.insert(args.end(), options.begin(), options.end());
    Process command(args[0], std::vector<std::string>(args.begin() + 1, args.end()), x->name());
    const std::optional<Exit> exit = command.WaitForExit();
    return exit && exit->exited ? exit->status : -1;
  }

  // The daemon's account of the hack it started after `after` lines of its log.
  static std::optional<Launched> WaitForLaunch(const std::string& saver, std::size_t after) {
    const std::regex forked("forked \"" + (hacks / saver).string() + " --root\" in pid ([0-9]+) on window (0x[0-9a-f]+)");
    std::optional<Launched> launched;
    WaitFor([&] {
      const std::string text = ReadFile(log);
      std::smatch match;
      const std::string rest = text.size() > after ? text.substr(after) : "";
      if (std::regex_search(rest, match, forked)) {
        launched = Launched{pid_t(std::stol(match[1])), Window(std::stoul(match[2], nullptr, 16))};
      }
      return launched.has_value();
    });
    return launched;
  }
};

TEST_F(UnderXscreensaver, EachHackFillsTheScreenMovesAndEndsBySigtermWhenTheNextIsSelected) {
  Display* display = x->display();
  const Rect screen{0, 0, WidthOfScreen(DefaultScreenOfDisplay(display)), HeightOfScreen(DefaultScreenOfDisplay(display))};
  std::optional<Launched> previous;
  std::string previous_saver;
  int index = 0;
  for (const char* program : kBuiltPrograms) {
    ++index;
    const std::string saver = SaverName(program);
    SCOPED_TRACE(saver);
    const std::size_t log_size = ReadFile(log).size();
    ASSERT_EQ(Command({"-select", std::to_string(index)}), 0);
    const std::optional<Launched> launched = WaitForLaunch(saver, log_size);
    ASSERT_TRUE(launched) << "not started; the log:\n" << ReadFile(log);

    if (previous) {
      EXPECT_TRUE(WaitFor([&] { return !Alive(previous->pid); })) << previous_saver << " still runs";
      // The daemon says how the hack it stopped ended.
      const std::string ended = "child pid " + std::to_string(previous->pid) + " (" + (hacks / previous_saver).string() + ")";
      EXPECT_TRUE(WaitFor([&] { return ReadFile(log).find(ended) != std::string::npos; })) << ReadFile(log);
      const std::string text = ReadFile(log);
      const std::size_t at = text.find(ended);
      const std::string line = at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
      EXPECT_NE(line.find("SIGTERM"), std::string::npos) << line;
      EXPECT_EQ(line.find("abnormally"), std::string::npos) << line;
    }

    // The hack's window covers the screen, and its picture spreads across it and changes.
    const Rect rect = Geometry(display, launched->window);
    EXPECT_EQ(rect.width, screen.width);
    EXPECT_EQ(rect.height, screen.height);
    const std::optional<Picture> spread = WaitForPicture(display, launched->window, [&](const Picture& p) {
      return p.FirstLitColumn() >= 0 && p.FirstLitColumn() < screen.width / 2 && p.LastLitColumn() > screen.width / 2;
    });
    ASSERT_TRUE(spread) << "no picture across the middle of the screen";
    EXPECT_TRUE(WaitForNewFrame(display, launched->window, *spread)) << "the picture never changed";

    previous = launched;
    previous_saver = saver;
  }

  ASSERT_EQ(Command({"-deactivate"}), 0);
  EXPECT_TRUE(WaitFor([] { return ProcessesFrom(hacks).empty(); })) << "a hack still runs after deactivating";
  EXPECT_EQ(ReadFile(log).find("abnormally"), std::string::npos) << ReadFile(log);
}

}  // namespace
