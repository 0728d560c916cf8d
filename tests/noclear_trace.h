// Helpers for the no-clear programs' trace tests: the curve worked out in the tests' own code,
// and the calls of the kept picture told apart from the effect's own.
#pragma once

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "expected.h"
#include "trace/trace.h"

namespace noclear_test {

struct CurveXY {
  float x, y;
};

// x = 25·cos φ·sin φ and y = 5·cos 3φ − 5·sin φ in double, each rounded to a float.
inline CurveXY Curve(double phi) {
  return {F(25.0 * std::cos(phi) * std::sin(phi)), F(5.0 * std::cos(3.0 * phi) - 5.0 * std::sin(phi))};
}

// The phase after `frames` steps, each added in double and stored back as a float.
inline float PhaseAfter(int frames, double step) {
  float phase = 0;
  for (int n = 0; n < frames; ++n) phase = F(double(phase) + step);
  return phase;
}

constexpr long kMaxKeptPixels = 3840L * 2160L;

// The rows of a viewport that the kept picture holds: all of them up to 3840 × 2160 pixels,
// else as many whole rows from the bottom as fit.
inline int KeptRows(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const long fit = kMaxKeptPixels / width;
  return fit < height ? static_cast<int>(fit) : height;
}

// How a frame starts noting where it draws, once the picture is down: the matrices, point size
// and line width it begins with.
inline trace::Calls ExpectedNotingStart() {
  return {{"glGetFloatv", {GL_MODELVIEW_MATRIX}},
          {"glGetFloatv", {GL_PROJECTION_MATRIX}},
          {"glGetFloatv", {GL_POINT_SIZE}},
          {"glGetFloatv", {GL_LINE_WIDTH}}};
}

// The whole picture's read-back: the kept rows from the bottom in bands of as many whole RGBA
// rows as fit in 1 MiB (all at once if a row does not).
inline trace::Calls ExpectedWholeReadBack(int width, int height) {
  const int rows = KeptRows(width, height);
  if (rows == 0) return {};
  const long band_rows = 1024L * 1024L / (4L * width);
  if (band_rows == 0) return {{"glReadPixels", {0, 0, width, rows, GL_RGBA, GL_UNSIGNED_BYTE}}};
  trace::Calls calls;
  for (long first = 0; first < rows; first += band_rows) {
    const int band = static_cast<int>(first + band_rows <= rows ? band_rows : rows - first);
    calls.push_back({"glReadPixels", {0, static_cast<int>(first), width, band, GL_RGBA, GL_UNSIGNED_BYTE}});
  }
  return calls;
}

// What a frame does to lay the kept picture down, for a viewport of the given size, and start
// noting where it draws: the picture goes in under identity matrices with blending off, and
// every piece of state it touches is put back.
inline trace::Calls ExpectedRestore(int width, int height) {
  trace::Calls calls{{"glGetIntegerv", {GL_VIEWPORT}}};
  const int rows = KeptRows(width, height);
  if (rows == 0) return calls;
  const trace::Calls draw{
      {"glPushAttrib", {GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT}},
      {"glDisable", {GL_BLEND}},
      {"glMatrixMode", {GL_PROJECTION}},
      {"glPushMatrix", {}},
      {"glLoadIdentity", {}},
      {"glMatrixMode", {GL_MODELVIEW}},
      {"glPushMatrix", {}},
      {"glLoadIdentity", {}},
      {"glRasterPos2i", {-1, -1}},
  };
  calls.insert(calls.end(), draw.begin(), draw.end());
  // The bands of the whole read-back, each raised onto the last by an empty bitmap.
  int rows_below = 0;
  for (const trace::Call& band : ExpectedWholeReadBack(width, height)) {
    if (rows_below > 0) calls.push_back({"glBitmap", {0, 0, 0.0f, 0.0f, 0.0f, float(rows_below)}});
    calls.push_back({"glDrawPixels", {width, int(band.i(3)), GL_RGBA, GL_UNSIGNED_BYTE}});
    rows_below = int(band.i(3));
  }
  const trace::Calls put_back{
      {"glPopMatrix", {}}, {"glMatrixMode", {GL_PROJECTION}}, {"glPopMatrix", {}}, {"glPopAttrib", {}}};
  calls.insert(calls.end(), put_back.begin(), put_back.end());
  const trace::Calls noting = ExpectedNotingStart();
  calls.insert(calls.end(), noting.begin(), noting.end());
  return calls;
}

// The effect's own calls of a frame drawn in a viewport of the given size. The frame must
// open with the picture's restore, checked exactly here, and keep it just before
// glutSwapBuffers: the point size and line width asked, then the box the frame drew in read
// back (which box is the kept picture's own test's concern). Both are cut out, so tests compare
// the rest with the formulas.
inline trace::Calls EffectCalls(const trace::Calls& frame, int width = 300, int height = 300) {
  const trace::Calls restore = ExpectedRestore(width, height);
  const std::size_t end = frame.size() >= 2 ? frame.size() - 2 : 0;  // glutSwapBuffers, glutPostRedisplay
  std::size_t keep = end;
  while (keep > 0 && frame[keep - 1].name == "glReadPixels") --keep;
  const trace::Calls reads(frame.begin() + keep, frame.begin() + end);
  for (const trace::Call& read : reads) {
    EXPECT_TRUE(read.i(0) >= 0 && read.i(1) >= 0 && read.i(0) + read.i(2) <= width && read.i(1) + read.i(3) <= height &&
                read.i(4) == GL_RGBA && read.i(5) == GL_UNSIGNED_BYTE)
        << "read back outside the viewport: " << read;
  }
  if (KeptRows(width, height) > 0) keep -= 2;
  if (keep < restore.size() || keep > end) {
    ADD_FAILURE() << "frame too short for the kept picture's calls";
    return frame;
  }
  const trace::Calls opening(frame.begin(), frame.begin() + restore.size());
  const trace::Calls sizes(frame.begin() + keep, frame.begin() + (end - reads.size()));
  EXPECT_EQ(opening, restore) << "the kept picture is laid down first";
  if (KeptRows(width, height) > 0) {
    EXPECT_EQ(sizes, (trace::Calls{{"glGetFloatv", {GL_POINT_SIZE}}, {"glGetFloatv", {GL_LINE_WIDTH}}}))
        << "the picture is kept just before the swap";
  }
  trace::Calls own(frame.begin() + restore.size(), frame.begin() + keep);
  own.insert(own.end(), frame.begin() + end, frame.end());
  return own;
}

}  // namespace noclear_test
