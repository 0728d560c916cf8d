// The flash counter of ./effets flashes on frame sequences made here: squares that change colour
// on a black picture, whose flashes are counted by hand from WCAG 2.3.1's thresholds.
#include "flash_analysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

struct Square {
  int left, top, side;
};

// A colour held for some frames; the steps repeat until the sequence ends.
struct Step {
  Rgb colour;
  int frames;
};

flashes::Result Count(int picture_side, const std::vector<Square>& squares, const std::vector<Step>& steps,
                      int frames = 180, flashes::Field field = {100, 100}, int span_frames = 60) {
  flashes::FlashCounter counter(picture_side, picture_side, field, span_frames);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(picture_side) * picture_side * 3);
  std::size_t step = 0;
  int held = 0;
  for (int frame = 0; frame < frames; ++frame, ++held) {
    if (held == steps[step].frames) step = (step + 1) % steps.size(), held = 0;
    std::fill(rgb.begin(), rgb.end(), 0);
    for (const Square& square : squares) {
      for (int y = square.top; y < square.top + square.side; ++y) {
        for (int x = square.left; x < square.left + square.side; ++x) {
          std::uint8_t* pixel = &rgb[(static_cast<std::size_t>(y) * picture_side + x) * 3];
          pixel[0] = steps[step].colour.r, pixel[1] = steps[step].colour.g, pixel[2] = steps[step].colour.b;
        }
      }
    }
    counter.AddFrame(rgb.data());
  }
  return counter.result();
}

// The field is 100 × 100 pixels, so flashes count over more than 2,500 of them: an 80-pixel
// square (6,400) is large, a 40-pixel one (1,600) small. A second is 60 frames. A cycle of 15
// frames is 4 Hz: two changes each, 8 in any second, 4 flashes; one of 20 frames is 3 Hz: 6
// changes, 3 flashes.
const std::vector<Square> kLarge = {{10, 10, 80}};
const std::vector<Square> kSmall = {{10, 10, 40}};

struct Case {
  std::string name;
  std::vector<Square> squares;
  std::vector<Step> steps;
  int general;
  int red;
};

// Linear values of the sRGB levels used, worked out from WCAG's formula:
// 128: 0.2159, 170: 0.4020, 225: 0.7530, 237: 0.8469, 69: 0.0595, 97: 0.1195,
// 100: 0.1274, 60: 0.0452.
const Case kCases[] = {
    {"white_black_4hz_large_fails", kLarge, {{kWhite, 7}, {kBlack, 8}}, 4, 0},
    {"white_black_3hz_large_passes", kLarge, {{kWhite, 10}, {kBlack, 10}}, 3, 0},
    {"white_black_4hz_small_is_under_the_area", kSmall, {{kWhite, 7}, {kBlack, 8}}, 0, 0},
    // Luminance 0.2159 against 0.2622 (level 140): a change under 0.1 is no flash ...
    {"dim_change_is_no_flash", kLarge, {{{128, 128, 128}, 7}, {{140, 140, 140}, 8}}, 0, 0},
    // ... 0.2159 against 0.4020 is one.
    {"grey_change_of_a_fifth_flashes", kLarge, {{{128, 128, 128}, 7}, {{170, 170, 170}, 8}}, 4, 0},
    // White against 0.8469: the darker image above 0.8, no flash; against 0.7530, below, flashes.
    {"darker_above_0_8_is_no_flash", kLarge, {{kWhite, 7}, {{237, 237, 237}, 8}}, 0, 0},
    {"darker_below_0_8_flashes", kLarge, {{kWhite, 7}, {{225, 225, 225}, 8}}, 4, 0},
    // Pure red: luminance 0.2126 and red measure 320, saturated: both kinds.
    {"saturated_red_is_a_red_flash", kLarge, {{{255, 0, 0}, 7}, {kBlack, 8}}, 4, 4},
    // Dark red: luminance 0.0271, no general flash; red measure 40.8 > 20, a red flash.
    {"dark_red_is_a_red_flash_only", kLarge, {{{100, 0, 0}, 7}, {kBlack, 8}}, 0, 4},
    // Darker still: red measure 14.5, not over 20.
    {"faint_red_is_no_red_flash", kLarge, {{{60, 0, 0}, 7}, {kBlack, 8}}, 0, 0},
    // Pink: red measure 182 but R / (R + G + B) = 0.70, not saturated; luminance 0.3825.
    {"unsaturated_red_is_a_general_flash_only", kLarge, {{{255, 128, 128}, 7}, {kBlack, 8}}, 4, 0},
    // Steps of 0.06 up and down: each under 0.1, together 0.1195 from the extreme.
    {"a_change_over_several_frames_counts",
     kLarge,
     {{kBlack, 4}, {{69, 69, 69}, 4}, {{97, 97, 97}, 4}, {{69, 69, 69}, 3}},
     4,
     0},
    // Two small squares flashing together: 3,200 pixels, more than 2,500 in all, but a field
    // placed anywhere holds only one of them when they are far apart, both when they touch.
    {"small_squares_apart_no_field_holds", {{10, 10, 40}, {150, 150, 40}}, {{kWhite, 7}, {kBlack, 8}}, 0, 0},
    {"small_squares_together_in_one_field", {{10, 10, 40}, {50, 10, 40}}, {{kWhite, 7}, {kBlack, 8}}, 4, 0},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FlashCases : public testing::TestWithParam<Case> {};

TEST_P(FlashCases, CountsTheMostFlashesInASecondOverTheArea) {
  const Case& c = GetParam();
  const flashes::Result result = Count(200, c.squares, c.steps);
  EXPECT_EQ(result.general.flashes, c.general);
  EXPECT_EQ(result.red.flashes, c.red);
  EXPECT_EQ(result.Passes(), c.general <= 3 && c.red <= 3);
}

INSTANTIATE_TEST_SUITE_P(Sequences, FlashCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(FlashCounter, SaysWhereASecondFirstReachesTheCount) {
  // White from frame 1 to 7, black from 8 to 15, and so on: changes at frames 8, 16, 23, 31, 38,
  // 46, 53 and 61; the second of frames 2 to 61 is the first to hold all eight.
  const flashes::Result result = Count(200, kLarge, {{kWhite, 7}, {kBlack, 8}});
  EXPECT_EQ(result.general.flashes, 4);
  EXPECT_EQ(result.general.at_frame, 61);
  EXPECT_EQ(result.red.at_frame, 0);
  EXPECT_EQ(result.frames, 180);
}

TEST(FlashCounter, ASecondIsTheFramesThatFitInIt) {
  EXPECT_EQ(flashes::FramesPerSecondSpan(16), 63);  // 62.5 frames
  EXPECT_EQ(flashes::FramesPerSecondSpan(1000.0 / 60), 60);
  EXPECT_EQ(flashes::FramesPerSecondSpan(40), 25);
}

TEST(FlashCounter, RefusesWhatItCannotCount) {
  EXPECT_THROW(flashes::FlashCounter(200, 200, {100, 100}, 256), std::invalid_argument);  // a byte a pixel
  EXPECT_THROW(flashes::FlashCounter(0, 200, {100, 100}, 60), std::invalid_argument);
  EXPECT_THROW(flashes::FlashCounter(200, 200, {0, 100}, 60), std::invalid_argument);
  EXPECT_NO_THROW(flashes::FlashCounter(200, 200, {100, 100}, 255));
}

TEST(FlashCounter, ThreeHertzHoldsOverTheLongerSecondOfSixteenMillisecondFrames) {
  // 63 frames hold at most 7 changes 10 frames apart: 3 flashes, the last change unpaired.
  EXPECT_EQ(Count(200, kLarge, {{kWhite, 10}, {kBlack, 10}}, 240, {100, 100}, 63).general.flashes, 3);
}

TEST(FlashCounter, AFieldLargerThanThePictureKeepsItsOwnArea) {
  // A 300 × 300 field over a 200 × 200 picture: more than 22,500 pixels needed. The 80-pixel
  // square (6,400) is not enough; a 160-pixel one (25,600) is.
  EXPECT_EQ(Count(200, kLarge, {{kWhite, 7}, {kBlack, 8}}, 180, {300, 300}).general.flashes, 0);
  EXPECT_EQ(Count(200, {{20, 20, 160}}, {{kWhite, 7}, {kBlack, 8}}, 180, {300, 300}).general.flashes, 4);
}

TEST(FlashCounter, LinearChannelsFollowTheSrgbCurve) {
  EXPECT_DOUBLE_EQ(flashes::LinearChannel(0), 0.0);
  EXPECT_DOUBLE_EQ(flashes::LinearChannel(255), 1.0);
  EXPECT_NEAR(flashes::LinearChannel(10), 10 / 255.0 / 12.92, 1e-12);  // the straight part
  EXPECT_NEAR(flashes::LinearChannel(128), 0.2159, 5e-5);
}

}  // namespace
