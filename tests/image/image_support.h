// Reading the headless platform's frames and measuring what a person would see in them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace image {

struct Rgb8 {
  int r = 0, g = 0, b = 0;
};
std::ostream& operator<<(std::ostream& out, const Rgb8& colour);

// An RGB picture, top row first, as the PNG stores it.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  Rgb8 At(int x, int y) const;  // x from the left, y from the top
};

// The PNG at path; an empty image (width 0) if it cannot be read.
Image ReadPng(const std::filesystem::path& path);

// A fresh directory under the system's temporary folder, removed with everything in it at the end.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct CommandResult {
  int status = -1;     // the exit status, or -1 if the command did not exit normally
  std::string output;  // stdout and stderr together
};
// Runs a shell command; the caller quotes its arguments.
CommandResult RunCommand(const std::string& command);

// The headless build of a program, from this build's bin folder.
std::filesystem::path HeadlessProgram(const std::string& program);

// Runs program_headless with options and -out dir, then reads dir/frame-NNNNN.png for each frame asked for.
// A failed run or a missing frame gives an empty image and a test failure naming the command.
std::vector<Image> RenderFrames(const std::string& program, const std::string& options,
                                const std::filesystem::path& dir, const std::vector<int>& frames);

// The path of frame n in a headless output folder.
std::filesystem::path FramePath(const std::filesystem::path& dir, int frame);

// A pixel is lit when its brightest channel exceeds this: dark enough to catch dim particles,
// above the noise of blending.
constexpr int kLitLevel = 24;
bool IsLit(const Rgb8& colour, int level = kLitLevel);

// The smallest box holding every lit pixel; empty (count 0) if none is lit.
struct LitRegion {
  int count = 0;
  int left = 0, top = 0, right = -1, bottom = -1;
  double centre_x = 0, centre_y = 0;  // mean position of the lit pixels
};
LitRegion FindLit(const Image& image, int level = kLitLevel);

// The share of lit pixels that show the colour target (given at full brightness, 0..255 a
// channel) dimmed or added up: target times some factor, clamped to 255, within tolerance.
double ShareOfHue(const Image& image, Rgb8 target, int tolerance);

// The share of all pixels whose channels differ by more than threshold (0..255) between a and b.
double ShareDiffering(const Image& a, const Image& b, int threshold = 25);

}  // namespace image
