// Helpers for the no-clear programs' trace tests: the curve worked out in the tests' own code,
// and the calls of the kept picture told apart from the effect's own.
#pragma once

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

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

// The rows of a viewport that the kept picture holds, with memory to spare: all of them.
inline int KeptRows(int width, int height) { return width <= 0 || height <= 0 ? 0 : height; }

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

// Where GL puts a vertex: object to eye coordinates under the modelview matrix, to clip
// coordinates under the projection, then through the viewport to the window, in single
// precision. `placed` is false for a vertex at or behind the eye, which has no place there.
struct WindowSpot {
  float x, y;
  bool placed;
};

inline WindowSpot ToWindow(const trace::Transform& transform, const trace::Vertex& vertex) {
  const auto times = [](const trace::Transform::Matrix& m, const std::array<float, 4>& v) {
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row) {
      for (int n = 0; n < 4; ++n) out[row] += m[n * 4 + row] * v[n];
    }
    return out;
  };
  const std::array<float, 4> clip = times(transform.Projection(), times(transform.Modelview(), {vertex.x, vertex.y, vertex.z, 1}));
  const std::array<int, 4>& viewport = transform.ViewportBox();
  const float x = viewport[0] + (clip[0] / clip[3] + 1) * viewport[2] / 2;
  const float y = viewport[1] + (clip[1] / clip[3] + 1) * viewport[3] / 2;
  return {x, y, clip[3] > 0 && std::isfinite(x) && std::isfinite(y)};
}

// Whether every vertex the frame sent lies in what the kept picture read back that frame (the
// glReadPixels after the frame's last vertex): the pixel a vertex falls in, or the nearest pixel
// of the viewport when it falls outside, lies in one of the rectangles read. When the box around
// the frame's vertices misses the viewport, nothing of them shows and nothing need be read; a
// vertex with no place in the window needs the whole viewport read. `start` is the
// transformation state the frame began with; the frame's own calls are followed from there, so
// each vertex is placed under the matrices it was sent under.
inline testing::AssertionResult EveryVertexIsReadBack(const trace::Calls& frame, trace::Transform start) {
  struct Sent {
    trace::Vertex vertex;
    WindowSpot spot;
    std::array<int, 4> viewport;
  };
  std::vector<Sent> sent;
  std::size_t after_last_vertex = 0;
  trace::Transform transform = start;
  trace::Colour colour{1, 1, 1};
  for (std::size_t n = 0; n < frame.size(); ++n) {
    const trace::Call& call = frame[n];
    if (call.name == "glColor3f") colour = {call.f(0), call.f(1), call.f(2)};
    if (call.name != "glVertex3f") {
      transform.Follow(call);
      continue;
    }
    const trace::Vertex vertex{call.f(0), call.f(1), call.f(2), colour};
    sent.push_back({vertex, ToWindow(transform, vertex), transform.ViewportBox()});
    after_last_vertex = n + 1;
  }
  const trace::Calls reads = trace::Named(trace::Calls(frame.begin() + after_last_vertex, frame.end()), "glReadPixels");
  const auto describe_reads = [&reads] {
    std::ostringstream out;
    for (const trace::Call& read : reads) out << ' ' << read;
    return reads.empty() ? std::string(" nothing") : out.str();
  };
  const auto box_misses_viewport = [&sent](const std::array<int, 4>& viewport) {
    bool left = true, right = true, below = true, above = true;
    for (const Sent& s : sent) {
      left = left && s.spot.x < viewport[0];
      right = right && s.spot.x >= viewport[0] + viewport[2];
      below = below && s.spot.y < viewport[1];
      above = above && s.spot.y >= viewport[1] + viewport[3];
    }
    return left || right || below || above;
  };
  const bool all_placed = std::all_of(sent.begin(), sent.end(), [](const Sent& s) { return s.spot.placed; });
  for (const Sent& s : sent) {
    const std::array<int, 4>& viewport = s.viewport;
    if (viewport[2] <= 0 || viewport[3] <= 0) continue;  // nothing is drawn, nothing kept
    if (!s.spot.placed) {
      long long area = 0;
      for (const trace::Call& read : reads) area += read.i(2) * read.i(3);
      if (area == static_cast<long long>(viewport[2]) * viewport[3]) continue;
      return testing::AssertionFailure() << "vertex " << s.vertex << " has no place in the window, but only"
                                         << describe_reads() << " was read back";
    }
    if (all_placed && box_misses_viewport(viewport)) continue;
    const auto pixel = [](float at, int low, int size) {
      return std::clamp<long long>(static_cast<long long>(std::floor(at)), low, low + size - 1);
    };
    const long long x = pixel(s.spot.x, viewport[0], viewport[2]), y = pixel(s.spot.y, viewport[1], viewport[3]);
    const bool read_back = std::any_of(reads.begin(), reads.end(), [x, y](const trace::Call& read) {
      return x >= read.i(0) && x < read.i(0) + read.i(2) && y >= read.i(1) && y < read.i(1) + read.i(3);
    });
    if (!read_back) {
      return testing::AssertionFailure() << "vertex " << s.vertex << " lands at window (" << s.spot.x << ", "
                                         << s.spot.y << "), pixel (" << x << ", " << y
                                         << "), outside what the kept picture read back:" << describe_reads();
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace noclear_test
