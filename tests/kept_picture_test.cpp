// The kept picture of the no-clear effects on the trace platform, with the back buffer's age
// and the feedback scripted: laid down only where the buffer may not hold the last frame, and
// taken up again from the box the frame drew in.
//
// The trace platform's glReadPixels writes nothing, so the read-back never finds a changed pixel
// and the probe of an unknown age has nothing to go on: then the picture must be laid down.
// Without a feedback script, feedback answers "too small", and the whole picture is read back.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "noclear/kept_picture.h"
#include "trace/trace.h"

namespace {

float effect_point_size = 1;  // what the effect sets before it draws, as effet_nc1 does

void Draw() {
  RestorePicture();
  trace::Mark("effect");
  glPointSize(effect_point_size);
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
  void TearDown() override {
    trace::Reset();
    effect_point_size = 1;
  }
};

trace::Call ReadPixels(int x, int y, int width, int height) {
  return {"glReadPixels", {x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE}};
}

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

TEST_F(KeptPicture, EffectIsRecordedAfterThePictureIsDown) {
  const trace::Calls frame = trace::Frame();
  const trace::Calls before = Before(frame);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(before.back().name, "glNewList");
  EXPECT_EQ(before.back().i(1), GL_COMPILE_AND_EXECUTE);
  EXPECT_GT(trace::Count(before, "glDrawPixels"), 0u) << "the picture's pixels stay out of the list";
  const trace::Calls after = After(frame);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[1], (trace::Call{"glEndList", {}})) << "the list ends with the effect's drawing";
  EXPECT_EQ(trace::Named(after, "glCallList"), (trace::Calls{{"glCallList", {before.back().i(0)}}}));
}

TEST_F(KeptPicture, FrameIsReadBackBeforeTheSwapWhateverTheAge) {
  for (const int age : {1, 0, 2}) {
    trace::SetBackBufferAge(age);
    const trace::Calls after = After(trace::Frame());
    ASSERT_GE(after.size(), 2u) << "age " << age;
    EXPECT_EQ(after[after.size() - 2], ReadPixels(0, 0, 300, 300)) << "age " << age;
    EXPECT_EQ(after.back().name, "glutSwapBuffers");
  }
}

// What one frame's feedback holds, and the box of pixels read back for it: every pixel whose
// centre lies within half the point size or line width (rounded up) plus two of a vertex, or of
// the rectangle around the vertices.
struct FeedbackCase {
  const char* name;
  float point_size;
  std::vector<float> feedback;
  std::vector<trace::Call> read_back;
};
void PrintTo(const FeedbackCase& c, std::ostream* out) { *out << c.name; }

class KeptPictureFeedback : public KeptPicture, public testing::WithParamInterface<FeedbackCase> {};

TEST_P(KeptPictureFeedback, ReadsBackTheBoxTheFrameDrewIn) {
  effect_point_size = GetParam().point_size;
  trace::SetFeedback(GetParam().feedback);
  const trace::Calls after = After(trace::Frame());
  EXPECT_EQ(trace::Named(after, "glReadPixels"), GetParam().read_back);
}

constexpr float kPoint = GL_POINT_TOKEN, kLine = GL_LINE_TOKEN, kLineReset = GL_LINE_RESET_TOKEN,
                kPolygon = GL_POLYGON_TOKEN, kPassThrough = GL_PASS_THROUGH_TOKEN, kBitmap = GL_BITMAP_TOKEN,
                kDrawPixels = GL_DRAW_PIXEL_TOKEN;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptPictureFeedback,
    testing::Values(
        // Reach: half of 1 rounded up, plus 2: 3. Centres 147.5 to 153.5 lie within 3 of 150.5.
        FeedbackCase{"point", 1, {kPoint, 150.5f, 100.25f}, {ReadPixels(147, 97, 7, 6)}},
        // Reach: half of 9 rounded up, plus 2: 7. Centres 143.5 to 157.5, and 93.5 to 106.5.
        FeedbackCase{"point_of_size_9", 9, {kPoint, 150.5f, 100.25f}, {ReadPixels(143, 93, 15, 14)}},
        FeedbackCase{"line", 1, {kLineReset, 10, 20, 200, 30}, {ReadPixels(7, 17, 196, 16)}},
        FeedbackCase{"lines_and_a_pass_through", 1, {kLineReset, 10, 20, 20, 20, kPassThrough, 5, kLine, 20, 20, 40, 250},
                     {ReadPixels(7, 17, 36, 236)}},
        FeedbackCase{"polygon", 1, {kPolygon, 3, 50, 60, 80, 60, 65, 90}, {ReadPixels(47, 57, 36, 36)}},
        FeedbackCase{"corners_clamped", 1, {kPoint, 1, 1, kPoint, 299, 299.5f}, {ReadPixels(0, 0, 300, 300)}},
        FeedbackCase{"corner_clamped", 1, {kPoint, 1, 298}, {ReadPixels(0, 295, 4, 5)}},
        FeedbackCase{"nothing_drawn", 1, {}, {}},
        FeedbackCase{"bitmap", 1, {kPoint, 150, 150, kBitmap, 10, 10}, {ReadPixels(0, 0, 300, 300)}},
        FeedbackCase{"pixel_rectangle", 1, {kDrawPixels, 10, 10}, {ReadPixels(0, 0, 300, 300)}},
        FeedbackCase{"cut_short", 1, {kLine, 10, 20, 200}, {ReadPixels(0, 0, 300, 300)}},
        FeedbackCase{"unknown_token", 1, {12345, 10, 20}, {ReadPixels(0, 0, 300, 300)}}),
    [](const testing::TestParamInfo<FeedbackCase>& info) { return std::string(info.param.name); });

TEST_F(KeptPicture, WithoutDisplayListsTheWholePictureIsReadBack) {
  trace::Reset();
  trace::SetDisplayLists(false);
  trace::RunProgram(TinyMain, 0, {"kept"});
  trace::Reshape(100, 50);  // a restart, which asks for a list afresh
  for (int frame = 1; frame <= 2; ++frame) {
    const trace::Calls calls = trace::Frame();
    EXPECT_EQ(trace::Count(calls, "glGenLists"), frame == 1 ? 1u : 0u) << "frame " << frame;
    EXPECT_EQ(trace::Count(calls, "glNewList") + trace::Count(calls, "glRenderMode"), 0u) << "frame " << frame;
    EXPECT_EQ(trace::Named(After(calls), "glReadPixels"), (trace::Calls{ReadPixels(0, 0, 100, 50)})) << "frame " << frame;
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
      // Nothing but the viewport's size is asked of GL before the recording: no probe, no state
      // touched.
      ASSERT_GE(restore.size(), 1u);
      EXPECT_EQ(restore[0], (trace::Call{"glGetIntegerv", {GL_VIEWPORT}})) << "frame " << frame;
      EXPECT_EQ(restore[1], (trace::Call{"glGetFloatv", {GL_MODELVIEW_MATRIX}})) << "frame " << frame;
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

// A buffer two or three frames old lacks only what the frames since then drew: those boxes are
// laid down, each frame's box being the one read back for it.
class KeptPictureBoxes : public KeptPicture {
 protected:
  void SetUp() override {
    KeptPicture::SetUp();
    trace::SetBackBufferAge(1);
    Draw({kPoint, 20.5f, 30.5f});  // the restart, laid down whole
  }
  // One frame with its feedback scripted; the calls that lay the picture down.
  trace::Calls Draw(std::vector<float> feedback) {
    trace::SetFeedback(std::move(feedback));
    const trace::Calls before = Before(trace::Frame());
    trace::Calls laid;
    for (const trace::Call& call : before) {
      if (call.name == "glBitmap" || call.name == "glDrawPixels") laid.push_back(call);
    }
    return laid;
  }
  static trace::Call MoveTo(int x, int y) { return {"glBitmap", {0, 0, 0.0f, 0.0f, float(x), float(y)}}; }
  static trace::Call DrawPixels(int width, int height) {
    return {"glDrawPixels", {width, height, GL_RGBA, GL_UNSIGNED_BYTE}};
  }
};

TEST_F(KeptPictureBoxes, BufferTwoFramesOldGetsTheLastFramesBox) {
  Draw({kPoint, 50.5f, 50.5f});
  Draw({kPoint, 100.5f, 60.5f});  // box columns 97-103, rows 57-63
  trace::SetBackBufferAge(2);
  EXPECT_EQ(Draw({}), (trace::Calls{MoveTo(97, 57), DrawPixels(7, 7)}));
}

TEST_F(KeptPictureBoxes, BufferThreeFramesOldGetsTheBoxAroundTheLastTwo) {
  Draw({kPoint, 50.5f, 50.5f});   // columns 47-53, rows 47-53
  Draw({kPoint, 100.5f, 60.5f});  // columns 97-103, rows 57-63
  trace::SetBackBufferAge(3);
  EXPECT_EQ(Draw({}), (trace::Calls{MoveTo(47, 47), DrawPixels(57, 17)}));
}

TEST_F(KeptPictureBoxes, FrameThatDrewNothingLeavesNothingToLayDown) {
  Draw({});
  trace::SetBackBufferAge(2);
  EXPECT_EQ(Draw({}), trace::Calls{});
}

TEST_F(KeptPictureBoxes, FrameReadBackWholeIsLaidDownWhole) {
  Draw({kBitmap, 10, 10});
  trace::SetBackBufferAge(2);
  EXPECT_EQ(Draw({}), (trace::Calls{DrawPixels(300, 300)}));
}

TEST_F(KeptPictureBoxes, BufferOlderThanTheBoxesRememberedIsLaidDownWhole) {
  for (int frame = 0; frame < 6; ++frame) Draw({kPoint, 50.5f, 50.5f});
  trace::SetBackBufferAge(kKeptPictureBoxHistory + 2);
  EXPECT_EQ(Draw({}), (trace::Calls{DrawPixels(300, 300)}));
}

TEST_F(KeptPictureBoxes, BufferFromBeforeARestartIsLaidDownWhole) {
  Draw({kPoint, 50.5f, 50.5f});
  trace::Reshape(300, 200);
  Draw({kPoint, 50.5f, 50.5f});  // the restart: one frame at the new size
  trace::SetBackBufferAge(2);     // the buffer holds the frame before the resize
  EXPECT_EQ(Draw({}), (trace::Calls{DrawPixels(300, 200)}));
  EXPECT_EQ(Draw({}), (trace::Calls{})) << "the frame before drew nothing";
}

}  // namespace
