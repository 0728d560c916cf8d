/*
 * Runs a headless program through the shell, loads the PNG frames it wrote and reduces their
 * pixels to numbers a test can compare. RenderFrames drives the first half: it builds the command
 * line, runs it, and reads back each requested frame. The measuring functions work on the
 * resulting images and share one brightness test, except ShareDiffering, which compares raw
 * channels. Failures to run or read come back as a status of -1 or an empty image, while
 * RenderFrames also records a test failure.
 */
#include "image_support.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace image {

std::ostream& operator<<(std::ostream& out, const Rgb8& colour) {
  return out << "(" << colour.r << ", " << colour.g << ", " << colour.b << ")";
}

Rgb8 Image::At(int x, int y) const {
  // Rows are packed without padding, three bytes a pixel: in an image 100 wide, (2, 1) starts at
  // byte (100 + 2) * 3 = 306. Nothing checks the range, so x and y must lie inside the image.
  const std::uint8_t* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  return {pixel[0], pixel[1], pixel[2]};
}

Image ReadPng(const std::filesystem::path& path) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&reader, path.c_str())) return {};
  reader.format = PNG_FORMAT_RGB;
  Image image;
  image.width = static_cast<int>(reader.width);
  image.height = static_cast<int>(reader.height);
  // The size macro depends on the format, so the format must be set before this.
  image.rgb.resize(PNG_IMAGE_SIZE(reader));
  if (!png_image_finish_read(&reader, nullptr, image.rgb.data(), 0, nullptr)) return {};
  return image;
}

TemporaryDirectory::TemporaryDirectory() {
  // mkdtemp overwrites the six X's in place, so it needs a writable string, which then holds the
  // real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "effets-image-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  std::size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) result.output.append(buffer.data(), read);
  // Reading to end of file comes first, so the command cannot block on a full pipe. Releasing the
  // pointer leaves this the only pclose, and its return value carries the status.
  const int status = pclose(pipe.release());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::filesystem::path HeadlessProgram(const std::string& program) {
  return std::filesystem::path(EFFETS_BIN_DIR) / (program + "_headless");
}

std::filesystem::path FramePath(const std::filesystem::path& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", frame);
  return dir / name;
}

std::vector<Image> RenderFrames(const std::string& program, const std::string& options,
                                const std::filesystem::path& dir, const std::vector<int>& frames) {
  // The options stay unquoted so that the shell splits them into separate arguments.
  const std::string command = "'" + HeadlessProgram(program).string() + "' " + options + " -out '" + dir.string() + "'";
  const CommandResult run = RunCommand(command);
  EXPECT_EQ(run.status, 0) << command << "\n" << run.output;
  std::vector<Image> images;
  for (int frame : frames) {
    images.push_back(ReadPng(FramePath(dir, frame)));
    // A non-fatal check keeps the loop going, so the result has one image per requested frame, in
    // the order asked for.
    EXPECT_GT(images.back().width, 0) << "no frame " << frame << " from " << command;
  }
  return images;
}

bool IsLit(const Rgb8& colour, int level) { return std::max({colour.r, colour.g, colour.b}) > level; }

LitRegion FindLit(const Image& image, int level) {
  LitRegion region;
  // Starting at the far edges lets the first lit pixel set left and top, as the default of -1 does
  // for right and bottom.
  region.left = image.width;
  region.top = image.height;
  double sum_x = 0, sum_y = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!IsLit(image.At(x, y), level)) continue;
      ++region.count;
      region.left = std::min(region.left, x);
      region.right = std::max(region.right, x);
      region.top = std::min(region.top, y);
      region.bottom = std::max(region.bottom, y);
      sum_x += x;
      sum_y += y;
    }
  }
  // Returns a fresh region because left and top still hold the image size, and the means below
  // would divide by zero.
  if (region.count == 0) return LitRegion{};
  region.centre_x = sum_x / region.count;
  region.centre_y = sum_y / region.count;
  return region;
}

namespace {

// Whether pixel is the target colour times some k >= 0, clamped as OpenGL clamps: the colour
// dimmed (k < 1) or added up under additive blending (k > 1). The k worth trying are those that
// fit one channel exactly, and any k large enough to saturate every channel.
bool IsScaledColour(const Rgb8& pixel, const Rgb8& target, int tolerance) {
  const int seen[3] = {pixel.r, pixel.g, pixel.b};
  const int wanted[3] = {target.r, target.g, target.b};
  std::vector<double> factors = {1e9};
  for (int c = 0; c < 3; ++c) {
    // For target (255, 128, 77) and pixel (255, 255, 154), red gives k = 1 and fails on green;
    // green gives k = 1.99, which clamps red to 255 and puts blue near 153, a match. A zero target
    // channel offers no factor, as it would divide by zero.
    if (wanted[c] > 0) factors.push_back(double(seen[c]) / wanted[c]);
  }
  for (double k : factors) {
    bool close = true;
    for (int c = 0; c < 3; ++c) close = close && std::abs(std::min(255.0, k * wanted[c]) - seen[c]) <= tolerance;
    if (close) return true;
  }
  return false;
}

}  // namespace

double ShareOfHue(const Image& image, Rgb8 target, int tolerance) {
  int lit = 0, matching = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb8 pixel = image.At(x, y);
      if (!IsLit(pixel)) continue;
      ++lit;
      matching += IsScaledColour(pixel, target, tolerance);
    }
  }
  return lit == 0 ? 0.0 : double(matching) / lit;
}

double ShareDiffering(const Image& a, const Image& b, int threshold) {
  // Images of unequal size, or empty ones, count as wholly different, which also keeps the final
  // division from zero.
  if (a.width != b.width || a.height != b.height || a.width == 0) return 1.0;
  std::size_t differing = 0;
  for (std::size_t n = 0; n < a.rgb.size(); n += 3) {
    bool differs = false;
    for (int c = 0; c < 3; ++c) differs = differs || std::abs(int(a.rgb[n + c]) - int(b.rgb[n + c])) > threshold;
    differing += differs;
  }
  return double(differing) / (a.rgb.size() / 3);
}

}  // namespace image
