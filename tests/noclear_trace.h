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

// How a frame starts recording its drawing, once the picture is down: the matrices, point size
// and line width it starts from, then the list, recorded as it runs.
inline trace::Calls ExpectedRecordingStart(long long list) {
  return {{"glGetFloatv", {GL_MODELVIEW_MATRIX}},
          {"glGetFloatv", {GL_PROJECTION_MATRIX}},
          {"glGetFloatv", {GL_POINT_SIZE}},
          {"glGetFloatv", {GL_LINE_WIDTH}},
          {"glNewList", {list, GL_COMPILE_AND_EXECUTE}}};
}

// How a frame finds where it drew: the list ended and run again in feedback mode from the
// matrices it started with, every piece of state put back.
inline trace::Calls ExpectedFeedbackPass(long long list) {
  return {{"glEndList", {}},
          {"glGetFloatv", {GL_POINT_SIZE}},
          {"glGetFloatv", {GL_LINE_WIDTH}},
          {"glFeedbackBuffer", {4096, GL_2D}},
          {"glRenderMode", {GL_FEEDBACK}},
          {"glPushAttrib", {GL_ALL_ATTRIB_BITS}},
          {"glMatrixMode", {GL_PROJECTION}},
          {"glPushMatrix", {}},
          {"glLoadMatrixf", {}},
          {"glMatrixMode", {GL_MODELVIEW}},
          {"glPushMatrix", {}},
          {"glLoadMatrixf", {}},
          {"glCallList", {list}},
          {"glMatrixMode", {GL_PROJECTION}},
          {"glPopMatrix", {}},
          {"glMatrixMode", {GL_MODELVIEW}},
          {"glPopMatrix", {}},
          {"glPopAttrib", {}},
          {"glRenderMode", {GL_RENDER}}};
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

// What a frame does to keep its picture, just before it swaps: the feedback pass, then, as the
// trace's feedback says the buffer was too small, the whole picture read back.
inline trace::Calls ExpectedKeep(int width, int height, long long list) {
  if (KeptRows(width, height) == 0) return {};
  trace::Calls calls = ExpectedFeedbackPass(list);
  const trace::Calls read_back = ExpectedWholeReadBack(width, height);
  calls.insert(calls.end(), read_back.begin(), read_back.end());
  return calls;
}

// What a frame does to lay the kept picture down, for a viewport of the given size, and start
// its recording: the picture goes in under identity matrices with blending off, and every piece
// of state it touches is put back.
inline trace::Calls ExpectedRestore(int width, int height, long long list) {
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
  // The bands of ExpectedKeep, each raised onto the last by an empty bitmap.
  int rows_below = 0;
  for (const trace::Call& band : ExpectedWholeReadBack(width, height)) {
    if (rows_below > 0) calls.push_back({"glBitmap", {0, 0, 0.0f, 0.0f, 0.0f, float(rows_below)}});
    calls.push_back({"glDrawPixels", {width, int(band.i(3)), GL_RGBA, GL_UNSIGNED_BYTE}});
    rows_below = int(band.i(3));
  }
  const trace::Calls put_back{
      {"glPopMatrix", {}}, {"glMatrixMode", {GL_PROJECTION}}, {"glPopMatrix", {}}, {"glPopAttrib", {}}};
  calls.insert(calls.end(), put_back.begin(), put_back.end());
  const trace::Calls recording = ExpectedRecordingStart(list);
  calls.insert(calls.end(), recording.begin(), recording.end());
  return calls;
}

// The effect's own calls of a frame drawn in a viewport of the given size. The frame must
// open with the picture's restore and keep it just before glutSwapBuffers; both are checked
// exactly here and cut out, so tests compare the rest with the formulas.
inline trace::Calls EffectCalls(trace::Calls frame, int width = 300, int height = 300) {
  // A frame that restarts the picture (the first at a new size) takes a fresh list, right after
  // asking the viewport; the picture lives on between tests, so not every test sees it.
  if (frame.size() > 1 && frame[1].name == "glDeleteLists") frame.erase(frame.begin() + 1);
  if (frame.size() > 1 && frame[1].name == "glGenLists") {
    EXPECT_EQ(frame[1], (trace::Call{"glGenLists", {1}}));
    frame.erase(frame.begin() + 1);
  }
  // The list's name is whatever the platform handed out, the same all through the frame.
  long long list = 0;
  for (const trace::Call& call : frame) {
    if (call.name == "glNewList") list = call.i(0);
  }
  const trace::Calls restore = ExpectedRestore(width, height, list);
  const trace::Calls keep = ExpectedKeep(width, height, list);
  const std::size_t tail = keep.size() + 2;  // the keep, then glutSwapBuffers, glutPostRedisplay
  if (frame.size() < restore.size() + tail) {
    ADD_FAILURE() << "frame too short for the kept picture's calls";
    return frame;
  }
  const trace::Calls opening(frame.begin(), frame.begin() + restore.size());
  const trace::Calls closing(frame.end() - tail, frame.end() - 2);
  EXPECT_EQ(opening, restore) << "the kept picture is laid down first";
  EXPECT_EQ(closing, keep) << "the picture is kept just before the swap";
  trace::Calls own(frame.begin() + restore.size(), frame.end() - tail);
  own.insert(own.end(), frame.end() - 2, frame.end());
  return own;
}

}  // namespace noclear_test
