#include "flash_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace flashes {
namespace {

constexpr float kLeastLuminanceChange = 0.1f;
constexpr float kDarkerBelow = 0.8f;
constexpr float kLeastRedChange = 20.0f;  // strictly more
constexpr double kSaturatedRed = 0.8;

const std::array<float, 256>& LinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> values{};
    for (int level = 0; level < 256; ++level) values[level] = static_cast<float>(LinearChannel(level));
    return values;
  }();
  return table;
}

// Follows one pixel's measure to its next transition, if this value makes one: +1 rising, -1
// falling, 0 none. A transition is measured from the extreme reached since the last one, so a
// change spread over several frames counts once it is large enough.
template <typename MakesTransition>
int Follow(float value, bool red_state, std::int8_t& last, float& low, float& high, bool& low_red, bool& high_red,
           MakesTransition makes) {
  int transition = 0;
  if (last != +1 && makes(low, low_red, value, red_state)) {
    transition = +1;
  } else if (last != -1 && makes(value, red_state, high, high_red)) {
    transition = -1;
  }
  if (transition != 0) {
    last = static_cast<std::int8_t>(transition);
    low = high = value;
    low_red = high_red = red_state;
  } else {
    if (value < low) low = value, low_red = red_state;
    if (value > high) high = value, high_red = red_state;
  }
  return transition;
}

void SetBit(std::vector<std::uint64_t>& bits, std::size_t index) { bits[index / 64] |= std::uint64_t{1} << (index % 64); }

}  // namespace

int FramesPerSecondSpan(double ms_per_frame) {
  if (!(ms_per_frame > 0)) throw std::invalid_argument("a frame must last some time");
  return static_cast<int>(std::ceil(1000.0 / ms_per_frame));
}

double LinearChannel(int srgb) {
  const double value = srgb / 255.0;
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

FlashCounter::FlashCounter(int width, int height, Field field, int span_frames)
    : width_(width), height_(height), field_(field), span_frames_(span_frames) {
  if (width <= 0 || height <= 0 || field.width <= 0 || field.height <= 0 || span_frames <= 0) {
    throw std::invalid_argument("a picture, a field and a span must have a size");
  }
  // A pixel's transitions in a span are counted in a byte.
  if (span_frames > 255) throw std::invalid_argument("a span of more than 255 frames");
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  luminance_.resize(pixels);
  red_.resize(pixels);
  general_in_span_.assign(pixels, 0);
  red_in_span_.assign(pixels, 0);
  const Bits none((pixels + 63) / 64, 0);
  general_ring_.assign(span_frames, none);
  red_ring_.assign(span_frames, none);
}

void FlashCounter::AddFrame(const std::uint8_t* rgb) {
  const auto& linear = LinearTable();
  const std::size_t pixels = luminance_.size();
  const bool first = result_.frames == 0;
  ++result_.frames;
  Bits general_now(general_ring_[0].size(), 0), red_now(red_ring_[0].size(), 0);

  const auto luminance_change = [](float darker, bool, float lighter, bool) {
    return lighter - darker >= kLeastLuminanceChange && darker < kDarkerBelow;
  };
  const auto red_change = [](float less, bool less_red, float more, bool more_red) {
    return more - less > kLeastRedChange && (less_red || more_red);
  };

  for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
    const float r = linear[rgb[3 * pixel]], g = linear[rgb[3 * pixel + 1]], b = linear[rgb[3 * pixel + 2]];
    const float luminance = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float red_measure = std::max(0.0f, r - g - b) * 320.0f;
    const float sum = r + g + b;
    const bool saturated = sum > 0 && r / sum >= kSaturatedRed;
    Track& light = luminance_[pixel];
    Track& red = red_[pixel];
    if (first) {
      light.low = light.high = luminance;
      red.low = red.high = red_measure;
      red.low_red = red.high_red = saturated;
      continue;
    }
    if (Follow(luminance, false, light.last, light.low, light.high, light.low_red, light.high_red, luminance_change)) {
      SetBit(general_now, pixel);
    }
    if (Follow(red_measure, saturated, red.last, red.low, red.high, red.low_red, red.high_red, red_change)) {
      SetBit(red_now, pixel);
    }
  }
  Update(result_.general, general_in_span_, general_ring_, general_now);
  Update(result_.red, red_in_span_, red_ring_, red_now);
}

// Moves the span on by this frame's transitions, then asks whether it beats the count so far.
void FlashCounter::Update(Count& count, std::vector<std::uint8_t>& in_span, std::vector<Bits>& ring, const Bits& now) {
  Bits& leaving = ring[result_.frames % span_frames_];
  for (std::size_t word = 0; word < now.size(); ++word) {
    std::uint64_t in = now[word], out = leaving[word];
    if ((in | out) == 0) continue;
    for (int bit = 0; bit < 64; ++bit) {
      const std::size_t pixel = word * 64 + bit;
      in_span[pixel] = static_cast<std::uint8_t>(in_span[pixel] + ((in >> bit) & 1) - ((out >> bit) & 1));
    }
  }
  leaving = now;
  while (FieldHolds(in_span, 2 * (count.flashes + 1))) {
    ++count.flashes;
    count.at_frame = result_.frames;
  }
}

// Whether more than a quarter of the field, placed somewhere on the picture, is pixels with at
// least this many transitions in the span.
bool FlashCounter::FieldHolds(const std::vector<std::uint8_t>& in_span, int least_transitions) {
  const long long quarter_area = static_cast<long long>(field_.width) * field_.height;  // compared with 4 × pixels
  const std::size_t lit = std::count_if(in_span.begin(), in_span.end(),
                                        [&](std::uint8_t transitions) { return transitions >= least_transitions; });
  if (4 * static_cast<long long>(lit) <= quarter_area) return false;

  // The most such pixels under any placement of the field, from the mask's integral image.
  const int field_width = std::min(field_.width, width_), field_height = std::min(field_.height, height_);
  const int stride = width_ + 1;
  sums_.assign(static_cast<std::size_t>(stride) * (height_ + 1), 0);
  for (int y = 0; y < height_; ++y) {
    std::uint32_t row = 0;
    for (int x = 0; x < width_; ++x) {
      row += in_span[static_cast<std::size_t>(y) * width_ + x] >= least_transitions;
      sums_[(y + 1) * stride + x + 1] = sums_[y * stride + x + 1] + row;
    }
  }
  for (int top = 0; top + field_height <= height_; ++top) {
    for (int left = 0; left + field_width <= width_; ++left) {
      const int bottom = top + field_height, right = left + field_width;
      const long long inside = static_cast<long long>(sums_[bottom * stride + right]) - sums_[top * stride + right] -
                               sums_[bottom * stride + left] + sums_[top * stride + left];
      if (4 * inside > quarter_area) return true;
    }
  }
  return false;
}

}  // namespace flashes
