// The kept picture of the no-clear effects on the trace platform, with the back buffer's age
// scripted: laid down when the buffer may not hold the last frame, left alone when the platform
// says it does, and read back every frame whatever the platform says.
//
// The trace platform's glReadPixels writes nothing, so the read-back never finds a changed pixel
// and the probe of an unknown age has nothing to go on: then the picture must be laid down.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "noclear/kept_picture.h"
#include "trace/trace.h"

namespace {

void Draw() {
  RestorePicture();
  trace::Mark("effect");
  KeepPicture();
  glutSwapBuffers();
}

void Reshape(int width, int height) { glViewport(0, 0, width, height); }

int TinyMain(int argc, char** argv) {
  glutInit(&argc, argv);
  glutCreateWindow("kept");
  glutDisplayFunc(Draw);
  glutReshapeFunc(Reshape);
  glutMainLoop();
  return 0;
}

// The calls before the effect's own, and those after.
trace::Calls Before(const trace::Calls& frame) {
  trace::Calls before;
  for (const trace::Call& call : frame) {
    if (call.name == "effect") return before;
    before.push_back(call);
  }
  ADD_FAILURE() << "no effect in the frame";
  return before;
}

trace::Calls After(const trace::Calls& frame) {
  trace::Calls after;
  bool seen_effect = false;
  for (const trace::Call& call : frame) {
    if (seen_effect) after.push_back(call);
    seen_effect = seen_effect || call.name == "effect";
  }
  return after;
}

class KeptPicture : public testing::Test {
 protected:
  void SetUp() override {
    trace::Reset();
    trace::RunProgram(TinyMain, 0, {"kept"});
    // The picture is kept across tests: an empty viewport, then the test's own, restart it.
    trace::Reshape(0, 0);
    trace::Frame();
    trace::Reshape(300, 300);
  }
  void TearDown() override { trace::Reset(); }
};

TEST_F(KeptPicture, FirstFrameLaysThePictureDownWhateverTheAge) {
  trace::SetBackBufferAge(1);
  EXPECT_EQ(trace::Count(Before(trace::Frame()), "glDrawPixels"), 1u) << "a fresh buffer's contents never show";
}

TEST_F(KeptPicture, AResizeLaysThePictureDownWhateverTheAge) {
  trace::SetBackBufferAge(1);
  trace::Frame();
  trace::Reshape(200, 100);
  const trace::Calls restore = Before(trace::Frame());
  ASSERT_EQ(trace::Count(restore, "glDrawPixels"), 1u);
  EXPECT_EQ(trace::Named(restore, "glDrawPixels")[0].i(0), 200);
}

TEST_F(KeptPicture, FrameIsReadBackBeforeTheSwapWhateverTheAge) {
  for (const int age : {1, 0, 2}) {
    trace::SetBackBufferAge(age);
    const trace::Calls after = After(trace::Frame());
    ASSERT_EQ(after.size(), 2u) << "age " << age;
    EXPECT_EQ(after[0], (trace::Call{"glReadPixels", {0, 0, 300, 300, GL_RGBA, GL_UNSIGNED_BYTE}})) << "age " << age;
    EXPECT_EQ(after[1].name, "glutSwapBuffers");
  }
}

struct AgeCase {
  int age;
  bool lays_down;
};
void PrintTo(const AgeCase& c, std::ostream* out) { *out << "age " << c.age; }

class KeptPictureAge : public KeptPicture, public testing::WithParamInterface<AgeCase> {};

// After the first frame: the picture goes down unless the buffer holds the last frame.
TEST_P(KeptPictureAge, LaysThePictureDownOnlyWhenTheBufferMayNotHoldTheLastFrame) {
  trace::Frame();
  trace::SetBackBufferAge(GetParam().age);
  for (int frame = 2; frame <= 4; ++frame) {
    const trace::Calls restore = Before(trace::Frame());
    EXPECT_EQ(trace::Count(restore, "glDrawPixels"), GetParam().lays_down ? 1u : 0u) << "frame " << frame;
    if (!GetParam().lays_down) {
      // Nothing but the viewport's size is asked of GL: no probe, no state touched.
      EXPECT_EQ(restore, (trace::Calls{{"glGetIntegerv", {GL_VIEWPORT}}})) << "frame " << frame;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ages, KeptPictureAge,
                         testing::Values(AgeCase{1, false}, AgeCase{0, true}, AgeCase{2, true}, AgeCase{3, true}),
                         [](const testing::TestParamInfo<AgeCase>& info) {
                           return "age_" + std::to_string(info.param.age);
                         });

// A run that changes from copying to exchanging is laid down again from the first frame after.
TEST_F(KeptPicture, ChangeOfAgeMidRunIsFollowedFrameByFrame) {
  trace::Frame();
  std::string laid_down;
  for (const int age : {1, 1, 2, 2, 1, 0}) {
    trace::SetBackBufferAge(age);
    laid_down += trace::Count(Before(trace::Frame()), "glDrawPixels") ? 'L' : '-';
  }
  EXPECT_EQ(laid_down, "--LL-L");
}

}  // namespace
