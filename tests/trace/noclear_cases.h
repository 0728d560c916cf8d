// The tests that the four no-clear programs (effet_nc1 to effet_nc4) share. They start the same
// way, step one float phase along the same curve and reset the translation on a resize, and
// differ only in a NoClearProgram row: each program's test file instantiates these suites with
// its row (and adds what is its own).
#pragma once

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <ostream>

#include "expected.h"
#include "noclear_trace.h"
#include "program.h"
#include "shell/random.h"
#include "startup_table.h"
#include "trace/trace.h"

extern float brightness;
extern float curve_phase;

struct NoClearProgram {
  const char* name;
  float brightness;       // what main sets it to
  double phase_step;      // added to the float phase every frame
  int draws_per_frame;    // from the generator
  bool keeps_picture;     // false: the frame is cleared and compared whole
  int resize_width, resize_height;  // a resize that the next frame must draw under
  // The frame drawn at this phase, the picture's own calls cut out where it keeps one; `rand`
  // stands where the program's generator stands and gives the frame's draws.
  trace::Calls (*frame)(float phase, ExampleRand& rand);
};

inline void PrintTo(const NoClearProgram& row, std::ostream* out) { *out << row.name; }

// The fixture of every no-clear test: a fresh trace, the generator at load, and both globals
// set to what main must overwrite.
class NoClearTest : public testing::Test {
 protected:
  virtual const NoClearProgram& Row() const = 0;

  void SetUp() override {
    trace::Reset();
    SeedRand(1);
    brightness = -1;
    curve_phase = -1;
  }

  trace::Run Start(int frames) const { return trace::RunProgram(effet_main, frames, {Row().name}); }

  // The calls of a frame drawn in a viewport of this size that the row's frame describes.
  trace::Calls Own(const trace::Calls& frame, int width = 300, int height = 300) const {
    return Row().keeps_picture ? noclear_test::EffectCalls(frame, width, height) : frame;
  }
};

// The fixture of the tests a program's own file adds.
template <const NoClearProgram& kRow>
class NoClearProgramTest : public NoClearTest {
 protected:
  const NoClearProgram& Row() const override { return kRow; }
};

namespace noclear_test {

// The own calls of a frame that draws one line from `head` in orange, shaded to black at `tail`.
inline trace::Calls ShadedLineFrame(CurveXY head, CurveXY tail) {
  return {{"glPushMatrix", {}},
          {"glBegin", {GL_LINES}},
          {"glColor3f", {1.0f, 0.5f, F(0.3 * 1.0)}},
          {"glVertex3f", {head.x, head.y, 0.0f}},
          {"glColor3f", {0.0f, 0.0f, 0.0f}},
          {"glVertex3f", {tail.x, tail.y, 0.0f}},
          {"glEnd", {}},
          {"glPopMatrix", {}},
          {"glutSwapBuffers", {}},
          {"glutPostRedisplay", {}}};
}

}  // namespace noclear_test

class NoClearCurves : public NoClearTest, public testing::WithParamInterface<NoClearProgram> {
 protected:
  const NoClearProgram& Row() const override { return GetParam(); }
  const NoClearProgram& row = GetParam();
  const ExpectedRow& settings = ExpectedRowFor(row.name);
};

TEST_P(NoClearCurves, MainSetsTheGlobalsInTheNoClearOrder) {
  const trace::Run run = Start(0);
  EXPECT_EQ(brightness, row.brightness);
  EXPECT_EQ(curve_phase, 0.0f);
  EXPECT_EQ(run.start_up, ExpectedStartUp(settings));
}

TEST_P(NoClearCurves, PhaseIsStoredAsAFloatEveryFrameForOneThousandFrames) {
  const int frames = 1000;
  // Kept in double the phase would drift from the float sum: the test can tell them apart.
  ASSERT_NE(noclear_test::PhaseAfter(frames, row.phase_step), F(frames * row.phase_step));
  Start(0);
  ExampleRand rand;
  for (int frame = 0; frame < frames; ++frame) {
    const trace::Calls expected = row.frame(noclear_test::PhaseAfter(frame, row.phase_step), rand);
    ASSERT_EQ(Own(trace::Frame()), expected) << "frame " << frame;
  }
  EXPECT_EQ(curve_phase, noclear_test::PhaseAfter(frames, row.phase_step));
  EXPECT_EQ(Rand(), rand()) << "the generator is drawn " << row.draws_per_frame << " times a frame, no more";
}

TEST_P(NoClearCurves, ReshapeResetsTheTranslationAndTheNextFrameDrawsUnderIt) {
  Start(1);
  const int width = row.resize_width;
  const int height = row.resize_height;
  EXPECT_EQ(trace::Reshape(width, height), ExpectedReshape(settings, width, height));
  ExampleRand rand;
  rand.Skip(row.draws_per_frame);
  const trace::Calls own = Own(trace::Frame(), width, height);
  EXPECT_EQ(own, row.frame(noclear_test::PhaseAfter(1, row.phase_step), rand));
  if (!settings.clears) {
    EXPECT_EQ(trace::Count(own, "glClear"), 0u) << "still nothing is cleared after a resize";
  }
}

// The programs that keep their picture read back, each frame, only the box around the vertices the
// frame noted: every vertex a frame sends must lie in it, or what it drew there is lost from the
// kept picture. Here for a loop and a half of the curve, then after a resize.
class NoClearKeptPicture : public NoClearTest, public testing::WithParamInterface<NoClearProgram> {
 protected:
  const NoClearProgram& Row() const override { return GetParam(); }
};

TEST_P(NoClearKeptPicture, EveryVertexAFrameSendsLiesInTheBoxItsPictureReadsBack) {
  const NoClearProgram& row = GetParam();
  Start(0);
  for (int frame = 0; frame < 240; ++frame) {
    if (frame == 170) trace::Reshape(row.resize_width, row.resize_height);
    const trace::Transform start = trace::CurrentTransform();
    const trace::Calls calls = trace::Frame();
    ASSERT_GT(trace::Count(calls, "glVertex3f"), 0u) << "frame " << frame;
    ASSERT_TRUE(noclear_test::EveryVertexIsReadBack(calls, start)) << "frame " << frame;
  }
}
