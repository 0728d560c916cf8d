// Every program rendered off screen on a fixed clock (the first frame at 16 ms, then 16 ms a
// frame), checked for what a person would see: where the picture is, the colours it is in, and
// that it moves. Tolerances, not golden files: Mesa may round an edge differently.
//
// Adding a program is one row in kCases.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "built_programs.h"
#include "image_support.h"

namespace {

using image::Image;
using image::Rgb8;

// A part of the window in fractions of its width and height, y from the top.
struct Box {
  double left, top, right, bottom;
};
constexpr Box kWholeWindow{0, 0, 1, 1};
constexpr Box Around(double x, double y, double half) { return {x - half, y - half, x + half, y + half}; }
constexpr Box kCentre = Around(0.5, 0.5, 0.06);

// The sweep of the no-clear curve: |x| <= 12.5, |y| <= 9.4, 20 units from an eye with a 90 degree
// view, which sees +-20 units; a few pixels more for line width and smoothing.
constexpr Box kCurveSweep{0.5 - 12.5 / 40 - 0.02, 0.5 - 9.4 / 40 - 0.02, 0.5 + 12.5 / 40 + 0.02, 0.5 + 9.4 / 40 + 0.02};

struct Hue {
  Rgb8 colour;       // at full brightness; darker pixels of the same hue count
  double min_share;  // of the lit pixels
};

// The rainbow at phase 0, (1, 0, 0.5): the colour of every first-generation particle.
constexpr Rgb8 kFirstGeneration{255, 0, 128};
constexpr Rgb8 kOrange{255, 128, 77};  // the no-clear curve's (1, 0.5, 0.3)

struct ImageCase {
  const char* program;
  int frame;                 // the frame looked at
  std::vector<Hue> hues;     // colours a person sees in it
  Box centre;                // where the middle of the lit pixels lies
  Box inside = kWholeWindow; // where every lit pixel lies
  int changed_after = 1;     // a later frame, this many frames on, looks different
  int changed_pixels = 20;   // in at least this many pixels
  int brightest = 255;       // no channel goes above this
};

void PrintTo(const ImageCase& row, std::ostream* out) { *out << row.program << " frame " << row.frame; }

const ImageCase kCases[] = {
    // Bursts from the unit ring, before the first generation dies: all in its colour, centred.
    {"effet_r1", 20, {{kFirstGeneration, 0.9}}, kCentre, {0.25, 0.25, 0.75, 0.75}},
    {"effet_r2", 20, {{kFirstGeneration, 0.9}}, kCentre, {0.25, 0.25, 0.75, 0.75}},
    {"effet_r3", 20, {{kFirstGeneration, 0.9}}, Around(0.5, 0.5, 0.1)},
    {"effet_r4", 20, {{kFirstGeneration, 0.9}}, kCentre},
    {"effet_r5", 20, {{kFirstGeneration, 0.8}}, {0.44, 0.4, 0.65, 0.6}},
    // Yellow-green heads and pink tails pile up to white on the rings; only place and motion.
    {"effet_r6", 20, {}, kCentre},
    {"effet_r7", 20, {{{128, 153, 51}, 0.5}}, kCentre},
    {"effet_r8", 10, {{kFirstGeneration, 0.9}}, kCentre},
    // Seen from far away, the streaks are a small spinning knot that needs time to grow; by then
    // the rainbow has moved on, so only place and motion.
    {"effet_r9", 200, {}, kCentre, kWholeWindow, 10},
    {"effet_r10", 120, {{kFirstGeneration, 0.8}}, kCentre, kWholeWindow, 60},
    // The first generation is a few pixels at the centre; it has grown into a cloud by frame 300.
    {"effet_r11", 30, {{kFirstGeneration, 0.8}}, kCentre, kWholeWindow, 270},
    {"effet_r12", 30, {{kFirstGeneration, 0.8}}, kCentre, kWholeWindow, 10},
    {"effet_r13", 30, {{kFirstGeneration, 0.8}}, kCentre, kWholeWindow, 270},
    // Thrown from the centre, pushed right harder than they fall: at age 0.4 (frame 50) the mean
    // point is about 2.7 units right and 1.6 down, against +-8.3 units in view.
    {"effet_r14", 50, {{kFirstGeneration, 0.9}}, {0.56, 0.53, 0.8, 0.7}},
    {"effet_r15", 50, {{kFirstGeneration, 0.8}}, {0.52, 0.5, 0.85, 0.75}},
    // Thrown from the centre and falling 9.8 age^2: 1.6 units down at frame 50, against +-12.4.
    {"effet_r16", 50, {{kFirstGeneration, 0.8}}, {0.44, 0.52, 0.56, 0.65}},
    // The curve effects: orange on black within the curve's sweep; the dots are dim.
    {"effet_nc1", 60, {{kOrange, 0.9}}, kCurveSweep, kCurveSweep, 1, 1, 60},
    {"effet_nc2", 60, {{kOrange, 0.9}}, kCurveSweep, kCurveSweep},
    {"effet_nc3", 60, {{kOrange, 0.9}}, kCurveSweep, kCurveSweep, 1, 5},
    {"effet_nc4", 60, {{kOrange, 0.9}}, kCurveSweep, kCurveSweep},
    // The string figures, seen almost straight on at first. A frame of pointeur and disco runs the
    // rainbow from phase 0.5 (magenta) to about 44 (cyan); ovni's whole frame has one colour,
    // which turns from magenta towards cyan over its first 60 frames.
    {"pointeur", 2, {{kFirstGeneration, 0.02}, {{0, 255, 255}, 0.02}}, kCentre},
    {"disco", 2, {{kFirstGeneration, 0.02}, {{0, 255, 255}, 0.02}}, kCentre},
    {"ovni", 2, {{kFirstGeneration, 0.9}}, kCentre, kWholeWindow, 60},
    // Only the slow camera moves it; its colours have a test of their own below.
    {"exotic", 2, {}, kCentre, kWholeWindow, 20},
};

class ProgramImage : public testing::TestWithParam<ImageCase> {
 protected:
  image::TemporaryDirectory out;
};

TEST_P(ProgramImage, ShowsItsPictureInItsColoursAndMoves) {
  const ImageCase& row = GetParam();
  const int later = row.frame + row.changed_after;
  const std::string options = "-frames " + std::to_string(later) + " -ms-per-frame 16 -first-ms 16 -png-every 1";
  const std::vector<Image> frames = image::RenderFrames(row.program, options, out.path(), {row.frame, later});
  const Image& picture = frames[0];
  ASSERT_GT(picture.width, 0);

  const image::LitRegion lit = image::FindLit(picture);
  ASSERT_GT(lit.count, 0) << "frame " << row.frame << " is black";
  const double w = picture.width, h = picture.height;
  EXPECT_GE(lit.centre_x / w, row.centre.left);
  EXPECT_LE(lit.centre_x / w, row.centre.right);
  EXPECT_GE(lit.centre_y / h, row.centre.top);
  EXPECT_LE(lit.centre_y / h, row.centre.bottom);
  EXPECT_GE(lit.left / w, row.inside.left);
  EXPECT_LE((lit.right + 1) / w, row.inside.right);
  EXPECT_GE(lit.top / h, row.inside.top);
  EXPECT_LE((lit.bottom + 1) / h, row.inside.bottom);

  for (const Hue& hue : row.hues) {
    EXPECT_GE(image::ShareOfHue(picture, hue.colour, 40), hue.min_share) << "in the hue of " << hue.colour;
  }
  int brightest = 0;
  for (std::uint8_t channel : picture.rgb) brightest = std::max<int>(brightest, channel);
  EXPECT_LE(brightest, row.brightest);

  const double changed = image::ShareDiffering(picture, frames[1]) * picture.width * picture.height;
  EXPECT_GE(changed, row.changed_pixels) << "frame " << later << " looks like frame " << row.frame;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramImage, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.program); });

const std::set<std::string> kBuilt(std::begin(kBuiltPrograms), std::end(kBuiltPrograms));

// A program the build makes but no row names would go unlooked-at: the rows and the build agree.
TEST(ProgramImageRows, NameExactlyTheProgramsTheBuildMakes) {
  std::set<std::string> rows;
  for (const ImageCase& row : kCases) EXPECT_TRUE(rows.insert(row.program).second) << row.program << " twice";
  EXPECT_EQ(rows, kBuilt);
}

// The gallery renders what the program table lists (itself held to the build by the shell's
// tests) and shows docs/gallery/NAME.png for each: one still for every program, none for a
// program that is gone, and no frame set aside for a program that does not exist.
TEST(Gallery, HasAStillForEveryProgramTheBuildMakesAndNoOther) {
  const std::filesystem::path gallery = std::filesystem::path(EFFETS_SOURCE_DIR) / "docs" / "gallery";
  std::set<std::string> stills;
  for (const auto& entry : std::filesystem::directory_iterator(gallery)) {
    if (entry.path().extension() == ".png") stills.insert(entry.path().stem().string());
  }
  EXPECT_EQ(stills, kBuilt) << "./effets gallery makes the stills anew";
}

// The phase of disco's colours stops growing in single precision during frame 1907; from then on
// the whole figure is the clamped rainbow of 2^23, pure blue.
TEST(DiscoImage, TurnsPureBlueOnceItsColourFreezes) {
  image::TemporaryDirectory out;
  const auto frames = image::RenderFrames("disco", "-frames 1910 -size 100x100 -swap copy", out.path(), {1910});
  ASSERT_GT(frames[0].width, 0);
  ASSERT_GT(image::FindLit(frames[0]).count, 0);
  EXPECT_GE(image::ShareOfHue(frames[0], {0, 0, 255}, 20), 0.99);
}

// The curve effects that never clear keep every point drawn, whichever way the buffers swap.
struct BuildUp {
  const char* program;
  const char* swap;
};
void PrintTo(const BuildUp& row, std::ostream* out) { *out << row.program << " " << row.swap; }

class NoClearImage : public testing::TestWithParam<BuildUp> {
 protected:
  image::TemporaryDirectory out;
};

TEST_P(NoClearImage, PictureBuildsUpFrameAfterFrame) {
  const std::string options = std::string("-frames 41 -png-every 1 -swap ") + GetParam().swap;
  const auto frames = image::RenderFrames(GetParam().program, options, out.path(), {20, 21, 40, 41});
  ASSERT_GT(frames[0].width, 0);
  for (std::size_t n = 1; n < frames.size(); ++n) {
    int kept = 0, before = 0;
    for (int y = 0; y < frames[0].height; ++y) {
      for (int x = 0; x < frames[0].width; ++x) {
        if (!image::IsLit(frames[0].At(x, y))) continue;
        ++before;
        kept += image::IsLit(frames[n].At(x, y));
      }
    }
    EXPECT_GT(before, 0);
    EXPECT_GE(kept, before * 0.98) << "frame " << (n == 1 ? 21 : n == 2 ? 40 : 41) << " lost what frame 20 showed";
  }
  EXPECT_GT(image::FindLit(frames[3]).count, image::FindLit(frames[0]).count);
}

INSTANTIATE_TEST_SUITE_P(Swaps, NoClearImage,
                         testing::Values(BuildUp{"effet_nc1", "copy"}, BuildUp{"effet_nc1", "exchange"},
                                         BuildUp{"effet_nc2", "copy"}, BuildUp{"effet_nc2", "exchange"},
                                         BuildUp{"effet_nc3", "copy"}, BuildUp{"effet_nc3", "exchange"}),
                         [](const testing::TestParamInfo<BuildUp>& info) {
                           return std::string(info.param.program) + "_" + info.param.swap;
                         });

// exotic's quads are aqua (0, 1, 0.9), pale aqua (0.5, 1, 0.9) and lime (0.7, 1, 0.2), shaded
// across each quad: every pixel is a mix of them, green at full, and the mix varies.
TEST(ExoticImage, IsAMosaicOfAquaAndLimeMixes) {
  image::TemporaryDirectory out;
  const auto frames = image::RenderFrames("exotic", "-frames 1 -size 200x200", out.path(), {1});
  const Image& picture = frames[0];
  ASSERT_GT(picture.width, 0);
  constexpr int kSlack = 3;
  int lit = 0, mixes = 0, lowest_blue = 255, highest_blue = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb8 pixel = picture.At(x, y);
      if (!image::IsLit(pixel)) continue;
      ++lit;
      mixes += pixel.g >= 255 - kSlack && pixel.r <= 179 + kSlack && pixel.b >= 51 - kSlack && pixel.b <= 230 + kSlack;
      lowest_blue = std::min(lowest_blue, pixel.b);
      highest_blue = std::max(highest_blue, pixel.b);
    }
  }
  EXPECT_GT(lit, picture.width * picture.height / 4);
  EXPECT_EQ(mixes, lit);
  EXPECT_GE(highest_blue - lowest_blue, 40);
}

// A bad option ends the run before anything is drawn or written.
TEST(HeadlessProgram, BadOptionIsNamedAndNothingIsWritten) {
  image::TemporaryDirectory out;
  const auto folder = out.path() / "frames";
  const auto run = image::RunCommand("'" + image::HeadlessProgram("effet_r1").string() +
                                     "' -frames 3 -speed 2 -out '" + folder.string() + "'");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("unknown option '-speed'"), std::string::npos) << run.output;
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
