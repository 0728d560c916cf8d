#include "pixel_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace web {

float CoverageOf(const float shape[4]) {
  if (shape[3] > 0.0f) {
    const float half_width = shape[3];
    const float across = std::clamp(half_width + kLineFade - std::fabs(shape[0]), 0.0f, 1.0f);
    const float from_start = std::clamp(shape[1] + kLineFade, 0.0f, 1.0f);
    const float from_end = std::clamp(shape[2] + kLineFade, 0.0f, 1.0f);
    return across * from_start * from_end;
  }
  if (shape[3] < 0.0f) {
    // Full within a pixel of the rim, fading towards it; a pixel whose centre is on the disc,
    // its rim included, is drawn, as Mesa's round points.
    const float inside = -shape[3] - std::hypot(shape[0], shape[1]);
    return inside < 0.0f ? 0.0f : std::clamp(inside, kLeastPointCoverage, 1.0f);
  }
  return 1.0f;
}

namespace {

// A float as a GLSL ES 1.00 literal that reads back as the same float: nine significant digits,
// and a decimal point where the digits have none.
std::string GlslFloat(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(value));
  std::string literal = text;
  if (literal.find_first_of(".e") == std::string::npos) literal += ".0";
  return literal;
}

}  // namespace

// The shader's copy of CoverageOf, line for line.
std::string CoverageGlsl() {
  return "const float kLineFade = " + GlslFloat(kLineFade) + ";\n" +
         "const float kLeastPointCoverage = " + GlslFloat(kLeastPointCoverage) + ";\n" + R"(
float Coverage(vec4 shape) {
  if (shape.w > 0.0) {
    float across = clamp(shape.w + kLineFade - abs(shape.x), 0.0, 1.0);
    return across * clamp(shape.y + kLineFade, 0.0, 1.0) * clamp(shape.z + kLineFade, 0.0, 1.0);
  }
  if (shape.w < 0.0) {
    float inside = -shape.w - length(shape.xy);
    return inside < 0.0 ? 0.0 : clamp(inside, kLeastPointCoverage, 1.0);
  }
  return 1.0;
}
)";
}

void WideLineCorners(WindowPoint start, WindowPoint end, float width, WindowPoint corners[4]) {
  const float half = width / 2;
  const bool x_major = std::fabs(end.x - start.x) >= std::fabs(end.y - start.y);
  const float off_x = x_major ? 0.0f : half;
  const float off_y = x_major ? half : 0.0f;
  corners[0] = {start.x - off_x, start.y - off_y};
  corners[1] = {start.x + off_x, start.y + off_y};
  corners[2] = {end.x + off_x, end.y + off_y};
  corners[3] = {end.x - off_x, end.y - off_y};
}

namespace {

// Whether the line from a to b lights the pixel whose lower-left corner is (x, y) under the
// diamond-exit rule: it passes through the open diamond |dx| + |dy| < 1/2 around the pixel's
// centre and does not end inside it.
bool LeavesDiamond(WindowPoint a, WindowPoint b, float x, float y) {
  const float cx = x + 0.5f, cy = y + 0.5f;
  if (std::fabs(b.x - cx) + std::fabs(b.y - cy) < 0.5f) return false;
  const float dx = b.x - a.x, dy = b.y - a.y;
  float t_in = 0.0f, t_out = 1.0f;
  for (const auto& [sx, sy] : {std::pair{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}}) {
    // Inside this edge while sx (x - cx) + sy (y - cy) < 1/2, that is start + rate t < 0.
    const float start = sx * (a.x - cx) + sy * (a.y - cy) - 0.5f, rate = sx * dx + sy * dy;
    if (rate == 0.0f) {
      if (start >= 0.0f) return false;
    } else if (rate > 0.0f) {
      t_out = std::min(t_out, -start / rate);
    } else {
      t_in = std::max(t_in, -start / rate);
    }
  }
  return t_in < t_out;
}

}  // namespace

bool SnapLineEndsToPixels(WindowPoint& start, WindowPoint& end) {
  const float dx = end.x - start.x, dy = end.y - start.y;
  const bool x_major = std::fabs(dx) >= std::fabs(dy);
  auto major = [x_major](WindowPoint& p) -> float& { return x_major ? p.x : p.y; };
  auto minor = [x_major](WindowPoint& p) -> float& { return x_major ? p.y : p.x; };
  const float run = major(end) - major(start);
  const float slope = run != 0.0f ? (minor(end) - minor(start)) / run : 0.0f;
  const float step = run > 0.0f ? 1.0f : -1.0f;
  // Whether the line lights a pixel in the slice of the major axis at `slice`: the one it is in at
  // `end_minor`, or the one where it crosses the slice's centre.
  auto lights_slice = [&](float slice, float end_minor) {
    const float at_centre = minor(start) + (slice + 0.5f - major(start)) * slope;
    for (const float m : {end_minor, at_centre}) {
      const float pixel = std::floor(m);
      if (x_major ? LeavesDiamond(start, end, slice, pixel) : LeavesDiamond(start, end, pixel, slice)) return true;
    }
    return false;
  };
  const float first_slice = std::floor(major(start)), last_slice = std::floor(major(end));
  const bool lights_first = lights_slice(first_slice, minor(start));
  const bool lights_last = first_slice == last_slice ? lights_first : lights_slice(last_slice, minor(end));
  const float first = first_slice + (lights_first ? 0.0f : step);
  const float last = last_slice - (lights_last ? 0.0f : step);
  if ((last - first) * step < 0.0f) return false;
  // The quad's ends: the outer edges of the first and last pixels lit.
  const float new_start = step > 0.0f ? first : first + 1.0f;
  const float new_end = step > 0.0f ? last + 1.0f : last;
  minor(start) += (new_start - major(start)) * slope;
  minor(end) += (new_end - major(end)) * slope;
  major(start) = new_start;
  major(end) = new_end;
  return true;
}

PixelSquare SquarePoint(float window_x, float window_y, float size) {
  const int pixels = std::max(1, static_cast<int>(std::floor(size + 0.5f)));
  auto low_edge = [pixels](float centre) {
    // An odd size centres on the pixel the point falls in, an even one on the nearest corner.
    return pixels % 2 == 1 ? std::floor(centre) - (pixels - 1) / 2 : std::floor(centre + 0.5f) - pixels / 2;
  };
  const float left = low_edge(window_x);
  const float bottom = low_edge(window_y);
  return {left, bottom, left + pixels, bottom + pixels};
}

std::optional<LineSpan> ClipLineToDepthRange(float first_z, float first_w, float second_z, float second_w) {
  float t_start = 0.0f, t_end = 1.0f;
  const float near_a = first_z + first_w, near_b = second_z + second_w;
  const float far_a = first_w - first_z, far_b = second_w - second_z;
  for (auto [a, b] : {std::pair{near_a, near_b}, std::pair{far_a, far_b}}) {
    if (a < 0.0f && b < 0.0f) return std::nullopt;
    if (a < 0.0f) t_start = std::max(t_start, a / (a - b));
    if (b < 0.0f) t_end = std::min(t_end, a / (a - b));
  }
  if (t_start > t_end) return std::nullopt;
  return LineSpan{t_start, t_end};
}

void LineColourAt(const float first[4], const float second[4], bool flat, float t, float colour[4]) {
  for (int i = 0; i < 4; ++i) colour[i] = flat ? second[i] : first[i] + (second[i] - first[i]) * t;
}

bool SmoothLineQuad(LineEnd start, LineEnd end, float width, LineCorner corners[4]) {
  const float dx = end.x - start.x, dy = end.y - start.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0f) return false;
  const float half_width = std::max(width, 1.0f) / 2;
  const float ux = dx / length, uy = dy / length;  // along
  const float nx = -uy, ny = ux;                   // across
  const float across = half_width + kLineFade;
  const float beyond = kLineFade;
  const float sides[4] = {-across, across, across, -across};
  const bool at_end[4] = {false, false, true, true};
  for (int i = 0; i < 4; ++i) {
    const LineEnd& base = at_end[i] ? end : start;
    const float along = at_end[i] ? beyond : -beyond;
    const float from_start = at_end[i] ? length + beyond : -beyond;
    corners[i] = {base.x + ux * along + nx * sides[i], base.y + uy * along + ny * sides[i], base.z, from_start / length,
                  {sides[i], from_start, length - from_start, half_width}};
  }
  return true;
}

bool WideLineQuad(LineEnd start, LineEnd end, float width, LineCorner corners[4]) {
  const float pixels = std::clamp(std::floor(width + 0.5f), 1.0f, kMaxLineWidth);
  WindowPoint from{start.x, start.y}, to{end.x, end.y};
  if (!SnapLineEndsToPixels(from, to)) return false;
  // s is measured along the line's major axis.
  const float dx = end.x - start.x, dy = end.y - start.y;
  const bool x_major = std::fabs(dx) >= std::fabs(dy);
  const float run = x_major ? dx : dy;
  auto along = [&](const WindowPoint& p) {
    return run != 0.0f ? (x_major ? p.x - start.x : p.y - start.y) / run : 0.0f;
  };
  auto depth_at = [&](float s) { return std::clamp(start.z + (end.z - start.z) * s, -1.0f, 1.0f); };
  const float s_from = along(from), s_to = along(to);
  WindowPoint quad[4];
  WideLineCorners(from, to, pixels, quad);
  for (int i = 0; i < 4; ++i) {
    const float s = i >= 2 ? s_to : s_from;
    corners[i] = {quad[i].x, quad[i].y, depth_at(s), s, {0, 0, 0, 0}};
  }
  return true;
}

}  // namespace web
