// Counting an effect's flashes against WCAG 2.3.1 (three flashes or below the threshold).
//
// Each pixel is followed on its own. A general transition is a change in relative luminance of
// at least 0.1 (of 1.0) from the last extreme the pixel reached, the darker of the two below 0.8;
// a red transition is a change of more than 20 in the red measure max(0, R - G - B) × 320 (linear
// channels) where either state is a saturated red, R / (R + G + B) >= 0.8. A pixel's transitions
// alternate, rising then falling, so each pair is one flash: its flashes in a span of frames are
// its transitions there halved, rounded down.
//
// Flashes count where they cover more than a quarter of the field (the 10-degree visual field,
// a rectangle of the picture's pixels) in some placement of it, concurrently: within the same
// one-second span. The counter reports the most flashes any one-second span reaches over such
// an area; content passes with three or fewer, general and red alike.
#pragma once

#include <cstdint>
#include <vector>

namespace flashes {

constexpr int kMostFlashesAllowed = 3;

// The pixels that make a 10-degree visual field where the picture is shown. Flashes fail when
// their area within some placement of this rectangle is more than a quarter of its area; a field
// larger than the picture is placed over the whole picture (and keeps its own area).
struct Field {
  int width = 0;
  int height = 0;
};

// The number of consecutive frames whose changes fit in one second: ceil(1000 / ms_per_frame).
int FramesPerSecondSpan(double ms_per_frame);

// The sRGB channel (0-255) made linear, 0-1, as WCAG's relative luminance does.
double LinearChannel(int srgb);

struct Count {
  int flashes = 0;     // the most in any one-second span over more than the field's quarter
  int at_frame = 0;    // the frame (1-based) that ends the first span reaching it; 0 if none
};

struct Result {
  Count general;
  Count red;
  int frames = 0;
  bool Passes() const {
    return general.flashes <= kMostFlashesAllowed && red.flashes <= kMostFlashesAllowed;
  }
};

// Takes a picture's frames in order, each width × height RGB bytes (sRGB), and counts as it goes.
class FlashCounter {
 public:
  FlashCounter(int width, int height, Field field, int span_frames);

  void AddFrame(const std::uint8_t* rgb);
  const Result& result() const { return result_; }

 private:
  // One pixel's measure (luminance, or the red measure): the extremes since its last transition.
  struct Track {
    float low = 0, high = 0;
    bool low_red = false, high_red = false;  // whether those states were saturated red
    std::int8_t last = 0;                    // +1 rising, -1 falling, 0 none yet
  };
  using Bits = std::vector<std::uint64_t>;

  void Update(Count& count, std::vector<std::uint8_t>& in_span, std::vector<Bits>& ring, const Bits& now);
  bool FieldHolds(const std::vector<std::uint8_t>& in_span, int least_transitions);

  int width_, height_;
  Field field_;
  int span_frames_;
  std::vector<Track> luminance_, red_;
  std::vector<std::uint8_t> general_in_span_, red_in_span_;  // each pixel's transitions in the span
  std::vector<Bits> general_ring_, red_ring_;                // the span's transitions, frame by frame
  std::vector<std::uint32_t> sums_;                          // the integral image of a mask
  Result result_;
};

}  // namespace flashes
