// The Debian package as a user gets it: built by cpack from this build into a temporary folder,
// its contents listed with dpkg-deb and unpacked into a throw-away root.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "built_programs.h"
#include "saver_name.h"
#include "shell/effect_shell.h"
#include "startup_table.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string output;  // stdout and stderr together
};

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Result Shell(const std::string& command) {
  Result result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, count);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// A name as a manual page's source writes it: minus signs escaped.
std::string Roff(const std::string& text) {
  std::string escaped;
  for (char c : text) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  return escaped;
}

std::vector<std::string> BuiltPrograms() { return {std::begin(kBuiltPrograms), std::end(kBuiltPrograms)}; }

// A saver's processor time a frame without a graphics card, from the measured table
// (packaging/saver_rates.tsv: program, frames a second, cores, ms a frame), in whole ms, and
// whether it leaves less than 30 frames a second on one core.
struct Cost {
  long rounded_ms = 0;
  bool slow = false;
};

std::optional<Cost> MeasuredCost(const std::string& program) {
  std::ifstream table(std::string(EFFETS_SOURCE_DIR) + "/packaging/saver_rates.tsv");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string name;
    double frames_per_second, cores, ms;
    if (line.empty() || line[0] == '#' || !(fields >> name >> frames_per_second >> cores >> ms) || name != program) continue;
    return Cost{std::lround(ms), ms * 30 > 1000};
  }
  return std::nullopt;
}

// One entry of `dpkg-deb -c`: mode, owner and path.
struct Entry {
  std::string mode, owner;
};

class DebianPackage : public testing::Test {
 protected:
  static inline fs::path folder, package, root;
  static inline std::string cpack_output;

  // One package for every test: cpack runs once.
  static void SetUpTestSuite() {
    char folder_template[] = "/tmp/effets-package-XXXXXX";
    folder = mkdtemp(folder_template);
    const Result cpack = Shell(Quoted(EFFETS_CPACK) + " -G DEB -B " + Quoted(folder) + " --config " +
                             Quoted(std::string(EFFETS_BUILD_DIR) + "/CPackConfig.cmake"));
    cpack_output = cpack.output;
    for (const auto& file : fs::directory_iterator(folder)) {
      if (file.path().extension() == ".deb") package = file.path();
    }
    root = folder / "root";
    if (!package.empty()) Shell("dpkg-deb -x " + Quoted(package) + " " + Quoted(root));
  }

  static void TearDownTestSuite() { fs::remove_all(folder); }

  void SetUp() override { ASSERT_FALSE(package.empty()) << "cpack made no package:\n" << cpack_output; }

  static std::string Field(const std::string& name) {
    Result field = Shell("dpkg-deb -f " + Quoted(package) + " " + name);
    while (!field.output.empty() && field.output.back() == '\n') field.output.pop_back();
    return field.output;
  }

  static std::map<std::string, Entry> Contents() {
    std::map<std::string, Entry> contents;
    std::istringstream listing(Shell("dpkg-deb -c " + Quoted(package)).output);
    std::string mode, owner, size, date, time, path;
    while (listing >> mode >> owner >> size >> date >> time >> path) {
      contents[path] = {mode, owner};
      std::string rest;
      std::getline(listing, rest);  // a link's target
    }
    return contents;
  }
};

TEST_F(DebianPackage, ControlNamesTheCollectionItsVersionAndWhatItNeeds) {
  EXPECT_EQ(Field("Package"), "effets");
  EXPECT_EQ(Field("Version"), EFFETS_VERSION);  // project(VERSION) in CMakeLists.txt
  std::string architecture = Shell("dpkg --print-architecture").output;
  architecture.erase(architecture.find_last_not_of('\n') + 1);
  EXPECT_EQ(Field("Architecture"), architecture);
  EXPECT_EQ(Field("Section"), "x11");
  const std::string maintainer = Field("Maintainer");
  EXPECT_NE(maintainer.find('<'), std::string::npos) << maintainer;
  EXPECT_EQ(maintainer.back(), '>') << maintainer;
  const std::string description = Field("Description");
  EXPECT_EQ(description.rfind("small real-time OpenGL visual effects and screensavers\n", 0), 0u) << description;
  // The saver forms named in the table's order, each numbered family as its first and last,
  // whatever the lines' breaks.
  std::string flowing;
  for (char c : description) {
    if (c == '\n') c = ' ';
    if (!(c == ' ' && !flowing.empty() && flowing.back() == ' ')) flowing += c;
  }
  EXPECT_NE(flowing.find("(effets-r1 ... effets-r16, effets-nc1 ... effets-nc4, effets-pointeur, effets-disco, "
                         "effets-ovni, effets-exotic)"),
            std::string::npos)
      << description;

  // What the programs link, as dpkg-shlibdeps names the packages: freeglut's library (libglut
  // since freeglut 3, freeglut3 before), GL (through the vendor-neutral libOpenGL and libGLX,
  // which lead to Mesa, or the one libGL), GLU, Xlib for the savers, C and C++.
  const std::string depends = Field("Depends");
  const auto names = [&](const char* package) { return depends.find(package) != std::string::npos; };
  EXPECT_TRUE(names("libglut") || names("freeglut3")) << depends;
  EXPECT_TRUE((names("libopengl0") && names("libglx0")) || names("libgl1")) << depends;
  for (const char* library : {"libglu1-mesa", "libx11-6", "libc6", "libstdc++6"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from: " << depends;
  }
}

TEST_F(DebianPackage, HoldsEveryProgramSaverManualPageDescriptionAndTheDocumentation) {
  const std::map<std::string, Entry> contents = Contents();
  const auto expect = [&](const std::string& path, const std::string& mode) {
    const auto entry = contents.find(path);
    if (entry == contents.end()) {
      ADD_FAILURE() << path << " is not in the package";
      return;
    }
    EXPECT_EQ(entry->second.mode, mode) << path;
    EXPECT_EQ(entry->second.owner, "root/root") << path;
  };
  const std::string program_mode = "-rwxr-xr-x", file_mode = "-rw-r--r--";
  for (const std::string& program : BuiltPrograms()) {
    const std::string saver = SaverName(program);
    expect("./usr/bin/" + program, program_mode);
    expect("./usr/libexec/xscreensaver/" + saver, program_mode);
    expect("./usr/share/xscreensaver/config/" + saver + ".xml", file_mode);
    expect("./usr/share/man/man6/" + program + ".6.gz", file_mode);
    expect("./usr/share/man/man6/" + saver + ".6.gz", file_mode);
    expect("./usr/share/doc/effets/docs/gallery/" + program + ".png", file_mode);
  }
  expect("./usr/bin/effets-savers", program_mode);
  expect("./usr/share/man/man1/effets-savers.1.gz", file_mode);
  for (const char* document : {"README.md", "copyright", "changelog.gz"}) {
    expect(std::string("./usr/share/doc/effets/") + document, file_mode);
  }

  // Only the programs and effets-savers are on the PATH, and nothing lies outside /usr.
  int on_path = 0;
  for (const auto& [path, entry] : contents) {
    EXPECT_TRUE(path == "./" || path.rfind("./usr/", 0) == 0) << path;
    if (path.rfind("./usr/bin/", 0) == 0 && entry.mode[0] == '-') ++on_path;
    if (entry.mode[0] == 'd') {
      EXPECT_EQ(entry.mode, "drwxr-xr-x") << path;
    }
  }
  EXPECT_EQ(on_path, static_cast<int>(BuiltPrograms().size()) + 1);
}

TEST_F(DebianPackage, UnpackedEveryProgramAndSaverIsInPlaceAndStarts) {
  for (const std::string& program : BuiltPrograms()) {
    const std::string saver = SaverName(program);
    for (const fs::path& path : {root / "usr/bin" / program, root / "usr/libexec/xscreensaver" / saver}) {
      struct stat status {};
      ASSERT_EQ(stat(path.c_str(), &status), 0) << path << " missing";
      EXPECT_TRUE(S_ISREG(status.st_mode) && (status.st_mode & S_IXOTH)) << path << " is not an executable file";
    }
    // Stripped and unpacked, a saver still loads its libraries and reads its options: it
    // stops at a bad one before it looks for a display.
    const Result bad_option = Shell("env -u DISPLAY " + Quoted(root / "usr/libexec/xscreensaver" / saver) + " -no-such-option");
    EXPECT_EQ(bad_option.status, 2) << saver;
    EXPECT_EQ(bad_option.output, saver + ": unknown option '-no-such-option'\n");
  }
}

TEST_F(DebianPackage, EachSaverIsDescribedForXscreensaverFromTheTableOfPrograms) {
  for (const std::string& program : BuiltPrograms()) {
    const std::string saver = SaverName(program);
    const std::string description = ReadFile(root / "usr/share/xscreensaver/config" / (saver + ".xml"));
    std::string summary = ShellSettingsFor(program.c_str()).summary;
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    EXPECT_NE(description.find("<screensaver name=\"" + saver + "\" _label=\"" + ExpectedRowFor(program).title + "\""),
              std::string::npos)
        << description;
    EXPECT_NE(description.find("<command arg=\"--root\"/>"), std::string::npos) << description;
    EXPECT_NE(description.find("\n" + summary + ".\n"), std::string::npos) << description;
    EXPECT_NE(description.find("the program " + program), std::string::npos) << description;

    // The settings' slider and check box pass the options the hack takes.
    EXPECT_NE(description.find("arg=\"--delay %\""), std::string::npos) << description;
    EXPECT_NE(description.find("arg-set=\"--fps\""), std::string::npos) << description;
    // It says how to put it in the list, and gives no line of its own that could differ from the
    // manual page's (a comment cannot hold the two dashes of --root).
    EXPECT_NE(description.find("effets-savers add " + saver), std::string::npos) << description;
    EXPECT_EQ(description.find("GL:"), std::string::npos) << description;
    // What a frame costs without a graphics card, as measured.
    const auto cost = MeasuredCost(program);
    if (cost) {
      const std::string sentence = "a frame takes about " + std::to_string(cost->rounded_ms) + " ms of processor time";
      EXPECT_NE(description.find(sentence), std::string::npos) << description;
      EXPECT_EQ(description.find("moves slowly") != std::string::npos, cost->slow) << description;
    }

    const Result page = Shell("gzip -dc " + Quoted(root / "usr/share/man/man6" / (program + ".6.gz")));
    EXPECT_EQ(page.status, 0) << program;
    EXPECT_EQ(page.output.rfind(".TH " + Upper(program) + " 6 ", 0), 0u) << page.output.substr(0, 80);
    EXPECT_NE(page.output.find(".BR " + Roff(saver) + " (6)"), std::string::npos) << "no way to the saver's page";

    // The saver's own page, as xscreensaver's settings show it: how it runs as a hack, and the
    // line that lists it under its title.
    const Result saver_page = Shell("gzip -dc " + Quoted(root / "usr/share/man/man6" / (saver + ".6.gz")));
    EXPECT_EQ(saver_page.status, 0) << saver;
    EXPECT_EQ(saver_page.output.rfind(".TH " + Upper(saver) + " 6 ", 0), 0u) << saver_page.output.substr(0, 80);
    for (const char* option : {".BI \\-window\\-id ", ".B \\-root\n", ".BI \\-delay ", ".B \\-fps\n"}) {
      EXPECT_NE(saver_page.output.find(std::string("\n.TP\n") + option), std::string::npos)
          << saver << ": no entry " << option;
    }
    // The line that lists it under its title, quoted, as Debian lists its own GL hacks.
    const std::string programs_line =
        "GL: \"" + std::string(ExpectedRowFor(program).title) + "\" " + Roff(saver) + " \\-\\-root \\en\\e";
    EXPECT_NE(saver_page.output.find(programs_line), std::string::npos) << saver << ": no line " << programs_line;
    EXPECT_NE(saver_page.output.find("effets\\-savers add " + Roff(saver)), std::string::npos) << saver;
    if (cost) {
      EXPECT_NE(saver_page.output.find("a frame takes about " + std::to_string(cost->rounded_ms) + " ms"), std::string::npos)
          << saver;
    }
  }
}

// effets-savers, unpacked, finds the savers beside it in the package's layout and lists them
// by their full path there, since that is not xscreensaver's own folder of hacks.
TEST_F(DebianPackage, EffetsSaversFindsTheSaversOfItsPackage) {
  const fs::path home = folder / "home";
  fs::create_directories(home);
  const Result added = Shell("HOME=" + Quoted(home) + " " + Quoted(root / "usr/bin/effets-savers") + " add effet_r1 2>&1");
  EXPECT_EQ(added.status, 0) << added.output;
  const std::string settings = ReadFile(home / ".xscreensaver");
  const std::string line = "GL: \"" + std::string(ExpectedRowFor("effet_r1").title) + "\" " +
                           fs::canonical(root / "usr/libexec/xscreensaver/effets-r1").string() + " --root \\n";
  EXPECT_NE(settings.find(line), std::string::npos) << settings;
}

// What xscreensaver's settings run for a hack's Documentation: `man NAME`.
TEST_F(DebianPackage, ManFindsEachSaversPageByItsName) {
  if (Shell("command -v man").status != 0) GTEST_SKIP() << "missing package man-db";
  for (const std::string& program : BuiltPrograms()) {
    const std::string saver = SaverName(program);
    const Result found = Shell("man -M " + Quoted(root / "usr/share/man") + " -w " + Quoted(saver));
    EXPECT_EQ(found.status, 0) << saver << ": " << found.output;
    EXPECT_NE(found.output.find("man6/" + saver + ".6.gz"), std::string::npos) << found.output;
  }
}

}  // namespace
