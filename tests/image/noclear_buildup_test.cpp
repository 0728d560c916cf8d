// The no-clear pictures rendered off screen: every dot of the dotted curve stays lit whether
// the swap copies or exchanges the buffers, a resize restarts the picture cleanly, and the
// comet segment, cleared every frame, is the only thing shown; the ray fan and the stroked
// band look the same under either swap.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "image_support.h"

namespace {

float F(double value) { return static_cast<float>(value); }

// The phase of frame n (from 0): each step added in double and stored as a float.
float PhaseAt(int frame, double step) {
  float phase = 0;
  for (int n = 0; n < frame; ++n) phase = F(double(phase) + step);
  return phase;
}

// Where the curve point at phase phi lands in a width × height picture: 20 units in front of
// a 90° perspective, so one unit is a twentieth of the half-height. Window coordinates, y up.
struct Spot {
  double x, y;
};

Spot Project(double phi, int width, int height) {
  const float x = F(25.0 * std::cos(phi) * std::sin(phi));
  const float y = F(5.0 * std::cos(3.0 * phi) - 5.0 * std::sin(phi));
  const double aspect = double(width) / height;
  return {(x / (20 * aspect) + 1) * width / 2, (y / 20.0 + 1) * height / 2};
}

// The picture's pixel that holds a window position; a point of any size covers it.
image::Rgb8 PixelAt(const image::Image& picture, double x, double y) {
  return picture.At(int(std::floor(x)), picture.height - 1 - int(std::floor(y)));
}

// Lit at its own pixel, or, within a hundredth of a pixel of an edge, at the pixel across it.
bool DotLit(const image::Image& picture, Spot spot) {
  for (double dx : {0.0, -0.01, 0.01}) {
    for (double dy : {0.0, -0.01, 0.01}) {
      if (image::IsLit(PixelAt(picture, spot.x + dx, spot.y + dy))) return true;
    }
  }
  return false;
}

double Distance(Spot a, Spot b) { return std::hypot(a.x - b.x, a.y - b.y); }

double DistanceToSegment(Spot p, Spot a, Spot b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  t = std::fmax(0.0, std::fmin(1.0, t));
  return Distance(p, {a.x + t * dx, a.y + t * dy});
}

// Window position of picture pixel (column, row from the top), at its centre.
Spot PixelCentre(const image::Image& picture, int column, int row) {
  return {column + 0.5, picture.height - 1 - row + 0.5};
}

struct SwapCase {
  const char* swap;
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << "-swap " << c.swap; }

class NoClearBuildUp : public testing::TestWithParam<SwapCase> {
 protected:
  image::Image Render(const std::string& program, int frames, const std::string& extra = "") {
    const std::string options = "-frames " + std::to_string(frames) + " -swap " + GetParam().swap + extra;
    return image::RenderFrames(program, options, dir_.path(), {frames}).at(0);
  }

  image::TemporaryDirectory dir_;
};

TEST_P(NoClearBuildUp, EveryDotOfTheDottedCurveStaysLit) {
  const int frames = 150;  // more than one loop of the curve
  std::vector<Spot> dots;
  for (int n = 0; n < frames; ++n) dots.push_back(Project(double(PhaseAt(n, 0.056)), 300, 300));
  // Most dots of even frames have no dot of an odd frame beside them, so a picture that kept
  // only every other frame would be caught.
  int apart = 0;
  for (int n = 0; n < frames; ++n) {
    bool near_other = false;
    for (int m = 1 - n % 2; m < frames; m += 2) near_other = near_other || Distance(dots[n], dots[m]) < 3;
    apart += !near_other;
  }
  ASSERT_GT(apart, frames / 2);

  const image::Image picture = Render("effet_nc1", frames);
  ASSERT_EQ(picture.width, 300);
  std::ostringstream missing;
  int missing_count = 0;
  for (int n = 0; n < frames; ++n) {
    if (!DotLit(picture, dots[n])) {
      ++missing_count;
      missing << " frame " << n + 1 << " at (" << dots[n].x << ", " << dots[n].y << ")";
    }
  }
  EXPECT_EQ(missing_count, 0) << "dots missing:" << missing.str();
  // The dots are the dim orange (0.2, 0.1, 0.06) and nothing else is drawn.
  EXPECT_GT(image::ShareOfHue(picture, {51, 26, 15}, 40), 0.95);
}

TEST_P(NoClearBuildUp, ResizeRestartsThePictureWithNothingElseInIt) {
  // Frames 31 to 40 are drawn in the new 400 × 200 window.
  const image::Image picture = Render("effet_nc1", 40, " -resize-at 31:400x200");
  ASSERT_EQ(picture.width, 400);
  ASSERT_EQ(picture.height, 200);
  std::vector<Spot> dots;
  for (int n = 30; n < 40; ++n) dots.push_back(Project(double(PhaseAt(n, 0.056)), 400, 200));
  for (const Spot& dot : dots) EXPECT_TRUE(DotLit(picture, dot)) << "(" << dot.x << ", " << dot.y << ")";
  int stray = 0;
  for (int row = 0; row < picture.height; ++row) {
    for (int column = 0; column < picture.width; ++column) {
      if (!image::IsLit(picture.At(column, row))) continue;
      bool near_dot = false;
      for (const Spot& dot : dots) near_dot = near_dot || Distance(PixelCentre(picture, column, row), dot) < 2.5;
      stray += !near_dot;
    }
  }
  EXPECT_EQ(stray, 0) << "lit pixels away from the dots drawn since the resize";
}

TEST_P(NoClearBuildUp, CometShowsOnlyItsLastSegment) {
  const int frames = 60;
  const double head_phase = double(PhaseAt(frames - 1, 0.02));
  const Spot head = Project(head_phase, 300, 300);
  const Spot tail = Project(head_phase - 0.28, 300, 300);
  // An earlier segment lies well away from the last one, so a kept one would be seen.
  ASSERT_GT(DistanceToSegment(Project(double(PhaseAt(frames - 40, 0.02)), 300, 300), head, tail), 10);

  const image::Image picture = Render("effet_nc4", frames);
  ASSERT_EQ(picture.width, 300);
  int lit = 0, stray = 0;
  for (int row = 0; row < picture.height; ++row) {
    for (int column = 0; column < picture.width; ++column) {
      if (!image::IsLit(picture.At(column, row))) continue;
      ++lit;
      stray += DistanceToSegment(PixelCentre(picture, column, row), head, tail) > 4;  // 5 pixels wide
    }
  }
  EXPECT_EQ(stray, 0) << "lit pixels off the last segment";
  EXPECT_TRUE(image::IsLit(PixelAt(picture, head.x, head.y))) << "the orange head";
  // A 5-pixel line the length of the chord: most of its area is lit.
  EXPECT_GT(lit, int(2 * Distance(head, tail)));
}

INSTANTIATE_TEST_SUITE_P(Swaps, NoClearBuildUp, testing::Values(SwapCase{"copy"}, SwapCase{"exchange"}),
                         [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.swap); });

// With the picture kept by the program, what the swap leaves behind no longer matters: the
// two kinds of swap give the same picture, pixel for pixel.
class NoClearSwapIndependence : public testing::TestWithParam<const char*> {};

TEST_P(NoClearSwapIndependence, CopyingAndExchangingSwapsShowTheSamePicture) {
  const std::string program = GetParam();
  image::TemporaryDirectory copy_dir, exchange_dir;
  const image::Image copied = image::RenderFrames(program, "-frames 121 -swap copy", copy_dir.path(), {121}).at(0);
  const image::Image exchanged =
      image::RenderFrames(program, "-frames 121 -swap exchange", exchange_dir.path(), {121}).at(0);
  ASSERT_EQ(copied.width, 300);
  ASSERT_EQ(exchanged.width, 300);
  EXPECT_GT(image::FindLit(copied).count, 100) << "the picture has built up";
  EXPECT_EQ(image::ShareDiffering(copied, exchanged, 0), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Programs, NoClearSwapIndependence, testing::Values("effet_nc1", "effet_nc2", "effet_nc3"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The swap changing during the run, with the platform telling the buffer's age or not (as Mesa
// under Xvfb does not): the frame after the change still shows every dot drawn so far, and every
// no-clear picture is the one a copying swap gives.
struct SwapChangeCase {
  const char* name;
  const char* options;
};

void PrintTo(const SwapChangeCase& c, std::ostream* out) { *out << c.options; }

constexpr int kChangeFrame = 76;  // the first swap of the new kind

class NoClearSwapChange : public testing::TestWithParam<SwapChangeCase> {};

TEST_P(NoClearSwapChange, FrameAfterTheChangeAndTheLastShowEveryDotDrawnSoFar) {
  const int frames = 150;
  image::TemporaryDirectory dir;
  const std::vector<image::Image> pictures = image::RenderFrames(
      "effet_nc1", "-frames " + std::to_string(frames) + " -png-every 1 " + GetParam().options, dir.path(),
      {kChangeFrame + 1, frames});
  ASSERT_EQ(pictures.size(), 2u);
  for (const auto& [picture, last_frame] : {std::pair{pictures[0], kChangeFrame + 1}, std::pair{pictures[1], frames}}) {
    ASSERT_EQ(picture.width, 300);
    std::ostringstream missing;
    for (int n = 0; n < last_frame; ++n) {
      const Spot dot = Project(double(PhaseAt(n, 0.056)), 300, 300);
      if (!DotLit(picture, dot)) missing << " " << n + 1;
    }
    EXPECT_EQ(missing.str(), "") << "frame " << last_frame << " misses the dots of frames:" << missing.str();
  }
}

TEST_P(NoClearSwapChange, PicturesAreTheOnesACopyingSwapGives) {
  for (const char* program : {"effet_nc1", "effet_nc2", "effet_nc3"}) {
    image::TemporaryDirectory copy_dir, changed_dir;
    const image::Image copied = image::RenderFrames(program, "-frames 121 -swap copy", copy_dir.path(), {121}).at(0);
    const image::Image changed =
        image::RenderFrames(program, std::string("-frames 121 ") + GetParam().options, changed_dir.path(), {121}).at(0);
    ASSERT_EQ(changed.width, 300) << program;
    EXPECT_GT(image::FindLit(copied).count, 100) << program << ": the picture has built up";
    EXPECT_EQ(image::ShareDiffering(copied, changed, 0), 0.0) << program;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, NoClearSwapChange,
    testing::Values(SwapChangeCase{"copy_then_exchange", "-swap copy -swap-at 76:exchange"},
                    SwapChangeCase{"exchange_then_copy", "-swap exchange -swap-at 76:copy"},
                    SwapChangeCase{"copy_without_age", "-swap copy -no-buffer-age"},
                    SwapChangeCase{"exchange_without_age", "-swap exchange -no-buffer-age"},
                    SwapChangeCase{"copy_then_exchange_without_age", "-swap copy -swap-at 76:exchange -no-buffer-age"},
                    SwapChangeCase{"exchange_then_copy_without_age", "-swap exchange -swap-at 76:copy -no-buffer-age"}),
    [](const testing::TestParamInfo<SwapChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
