// The kept picture of the no-clear effects on the trace platform, with the back buffer's age
// and the matrices scripted: laid down only where the buffer may not hold the last frame, and
// taken up again from the box the frame drew in.
//
// The trace platform's glReadPixels writes nothing unless a test gives the buffer a colour, so
// the read-back mostly finds no changed pixel and the probe of an unknown age has nothing to go
// on: then the picture must be laid down.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "noclear/kept_picture.h"
#include "trace/trace.h"

#if !defined(__SANITIZE_ADDRESS__)
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);

namespace {
std::size_t calloc_refuses_above = SIZE_MAX;  // bytes
constexpr bool kHeapCanBeMadeShort = true;
}  // namespace

// Stands in for the C library's calloc in this test program, so that a test can make the heap
// refuse large blocks, as it does when memory is short.
extern "C" void* calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > calloc_refuses_above / size) return nullptr;
  return __libc_calloc(count, size);
}
#else
namespace {
std::size_t calloc_refuses_above = SIZE_MAX;
constexpr bool kHeapCanBeMadeShort = false;  // the sanitizer owns the allocator
}  // namespace
#endif

namespace {

struct Spot {
  float x, y, z;
};

// What the tiny effect does between RestorePicture and KeepPicture: set a point size, as
// effet_nc1 does, and note its vertices.
float effect_point_size = 1;
std::vector<Spot> effect_vertices;

void Draw() {
  RestorePicture();
  trace::Mark("effect");
  glPointSize(effect_point_size);
  for (const Spot& spot : effect_vertices) NoteVertex(spot.x, spot.y, spot.z);
  KeepPicture();
  glutSwapBuffers();
  glutPostRedisplay();  // the next frame, as the effects ask for it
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

// The calls before the effect's own, and those after up to the swap (the post of the next frame
// follows it).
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
    if (call.name == "glutSwapBuffers") break;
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
    effect_vertices.clear();
  }
};

// Column by column: x and y in the viewport's 300 pixels map to window coordinates x and y, so
// a noted vertex lands where its coordinates say.
constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr std::array<float, 16> kPixels{2.0f / 300, 0, 0, 0, 0, 2.0f / 300, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};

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

TEST_F(KeptPicture, MatricesAreTakenOnceThePictureIsDown) {
  const trace::Calls before = Before(trace::Frame());
  ASSERT_GE(before.size(), 4u);
  EXPECT_GT(trace::Count(before, "glDrawPixels"), 0u);
  // After the lay-down has put its matrices back: the ones the effect draws under.
  const trace::Calls last(before.end() - 4, before.end());
  EXPECT_EQ(last, (trace::Calls{{"glGetFloatv", {GL_MODELVIEW_MATRIX}},
                                {"glGetFloatv", {GL_PROJECTION_MATRIX}},
                                {"glGetFloatv", {GL_POINT_SIZE}},
                                {"glGetFloatv", {GL_LINE_WIDTH}}}));
}

// The tiny effect notes no vertex here, so its frames are read back whole.
TEST_F(KeptPicture, FrameIsReadBackBeforeTheSwapWhateverTheAge) {
  for (const int age : {1, 0, 2}) {
    trace::SetBackBufferAge(age);
    const trace::Calls after = After(trace::Frame());
    ASSERT_GE(after.size(), 2u) << "age " << age;
    EXPECT_EQ(after[after.size() - 2], ReadPixels(0, 0, 300, 300)) << "age " << age;
    EXPECT_EQ(after.back().name, "glutSwapBuffers");
  }
}

// Where the frame's vertices land, and the box of pixels read back for them: every pixel whose
// centre lies within half the point size (rounded up) plus two of the rectangle around them.
struct NotedCase {
  const char* name;
  float point_size;
  std::vector<Spot> vertices;
  std::array<float, 16> modelview;
  trace::Calls read_back;
};
void PrintTo(const NotedCase& c, std::ostream* out) { *out << c.name; }

class KeptPictureNoted : public KeptPicture, public testing::WithParamInterface<NotedCase> {};

TEST_P(KeptPictureNoted, ReadsBackTheBoxTheFrameDrewIn) {
  trace::SetMatrices(GetParam().modelview, kPixels);
  effect_point_size = GetParam().point_size;
  effect_vertices = GetParam().vertices;
  EXPECT_EQ(trace::Named(After(trace::Frame()), "glReadPixels"), GetParam().read_back);
}

constexpr std::array<float, 16> kMovedBy10And20{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 0, 1};

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptPictureNoted,
    testing::Values(
        // Reach: half of 1 rounded up, plus 2: 3. Centres 147.5 to 152.5 lie within 3 of 150.25.
        NotedCase{"point", 1, {{150.25f, 100.75f, 0}}, kIdentity, {ReadPixels(147, 98, 6, 6)}},
        // Reach: half of 9 rounded up, plus 2: 7. Centres 143.5 to 156.5, and 94.5 to 107.5.
        NotedCase{"point_of_size_9", 9, {{150.25f, 100.75f, 0}}, kIdentity, {ReadPixels(143, 94, 14, 14)}},
        NotedCase{"line", 1, {{10.25f, 20.25f, 0}, {200.75f, 30.75f, 0}}, kIdentity, {ReadPixels(7, 17, 197, 17)}},
        NotedCase{"under_the_modelview", 1, {{150.25f, 100.75f, 0}}, kMovedBy10And20, {ReadPixels(157, 118, 6, 6)}},
        NotedCase{"corners_clamped", 1, {{1.25f, 1.25f, 0}, {298.75f, 299.25f, 0}}, kIdentity, {ReadPixels(0, 0, 300, 300)}},
        NotedCase{"corner_clamped", 1, {{1.25f, 298.25f, 0}}, kIdentity, {ReadPixels(0, 295, 4, 5)}},
        NotedCase{"outside", 1, {{-100.25f, 150.25f, 0}}, kIdentity, {}},
        NotedCase{"nothing_noted", 1, {}, kIdentity, {ReadPixels(0, 0, 300, 300)}},
        NotedCase{"not_a_number", 1, {{std::numeric_limits<float>::quiet_NaN(), 0, 0}}, kIdentity,
                  {ReadPixels(0, 0, 300, 300)}}),
    [](const testing::TestParamInfo<NotedCase>& info) { return std::string(info.param.name); });

// A vertex at or behind the eye has no place in the window, and lines to it cross any box.
TEST_F(KeptPicture, VertexBehindTheEyeHasTheWholePictureReadBack) {
  // A perspective projection: w is the distance in front of the eye, -z.
  const std::array<float, 16> perspective{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -0.2f, 0};
  trace::SetMatrices(kIdentity, perspective);
  effect_vertices = {{0, 0, -10}, {0, 0, 1}};
  EXPECT_EQ(trace::Named(After(trace::Frame()), "glReadPixels"), (trace::Calls{ReadPixels(0, 0, 300, 300)}));
  effect_vertices = {{0, 0, -10}};  // in front: the centre of the window
  EXPECT_EQ(trace::Named(After(trace::Frame()), "glReadPixels"), (trace::Calls{ReadPixels(147, 147, 6, 6)}));
}

// The matrices are the trace's own, kept from the calls as GL keeps them: a perspective of 90
// degrees (cotangent 1) and aspect 1, a step back of 10 and a quarter turn about z put (5, 0, 0)
// at (0, 5, -10), clip y 5 of w 10, window y 150 + 0.5 * 150 = 225, on the middle column; the
// box reaches 3 pixels round it. The lay-down in between must leave the matrices as they were.
TEST_F(KeptPicture, VerticesArePlacedUnderTheMatricesTheProgramSet) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(90, 1, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -10);
  glRotatef(90, 0, 0, 1);
  effect_vertices = {{5, 0, 0}};
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_EQ(trace::Named(After(trace::Frame()), "glReadPixels"), (trace::Calls{ReadPixels(147, 222, 6, 6)}))
        << "frame " << frame;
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
      // Nothing but the viewport's size is asked of GL before the matrices: no probe, no state
      // touched.
      ASSERT_EQ(restore.size(), 5u) << "frame " << frame;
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

// The window resized after a frame was shown, before the program has seen it: the next frame's
// probe, at the places the last frame changed, must not read outside the buffer as it now is (in
// Mesa's software renderer, a read past the buffer's memory and a crash), and a probe that falls
// outside it finds no last frame there, so the picture goes down. The buffer's every pixel reads
// as one colour, so a probe inside it matches: the last frame changed its box from black to that
// colour, and its first row's first four pixels, columns 147 to 150 of row 98, are the probes.
struct UnseenResizeCase {
  const char* name;
  int width, height;
  bool lays_down;
};
void PrintTo(const UnseenResizeCase& c, std::ostream* out) { *out << c.name; }

class KeptPictureUnseenResize : public KeptPicture, public testing::WithParamInterface<UnseenResizeCase> {};

TEST_P(KeptPictureUnseenResize, ProbesOnlyTheBufferAsItNowIs) {
  trace::SetMatrices(kIdentity, kPixels);
  trace::SetBufferColour({255, 128, 77, 255});
  trace::SetBackBufferAge(0);
  effect_vertices = {{150.25f, 100.75f, 0}};  // the box: columns 147-152, rows 98-103
  trace::Frame();                              // the restart, laid down whole
  ASSERT_EQ(trace::Count(Before(trace::Frame()), "glDrawPixels"), 0u) << "the probe found the last frame";
  trace::ResizeBufferUnseen(GetParam().width, GetParam().height);
  const trace::Calls restore = Before(trace::Frame());
  EXPECT_EQ(trace::ReadsOutsideTheBuffer(), 0);
  EXPECT_EQ(trace::Count(restore, "glDrawPixels"), GetParam().lays_down ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptPictureUnseenResize,
    testing::Values(UnseenResizeCase{"to_one_pixel", 1, 1, true},
                    UnseenResizeCase{"below_the_probes_row", 300, 98, true},
                    UnseenResizeCase{"through_the_probes", 149, 300, true},  // columns 149 and 150 gone
                    UnseenResizeCase{"around_the_probes", 151, 99, false},
                    UnseenResizeCase{"larger", 400, 400, false}),
    [](const testing::TestParamInfo<UnseenResizeCase>& info) { return std::string(info.param.name); });

// A buffer two or three frames old lacks only what the frames since then drew: those boxes are
// laid down, each frame's box being the one read back for it.
class KeptPictureBoxes : public KeptPicture {
 protected:
  void SetUp() override {
    KeptPicture::SetUp();
    trace::SetMatrices(kIdentity, kPixels);
    trace::SetBackBufferAge(1);
    Draw({{20.25f, 30.25f, 0}});  // the restart, laid down whole
  }
  // One frame with the vertices it notes; the calls that lay the picture down.
  trace::Calls Draw(std::vector<Spot> vertices) {
    effect_vertices = std::move(vertices);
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

const std::vector<Spot> kNowhere{{-100.25f, -100.25f, 0}};  // outside the window: an empty box

TEST_F(KeptPictureBoxes, BufferTwoFramesOldGetsTheLastFramesBox) {
  Draw({{50.25f, 50.25f, 0}});
  Draw({{100.25f, 60.25f, 0}});  // box columns 97-102, rows 57-62
  trace::SetBackBufferAge(2);
  EXPECT_EQ(Draw(kNowhere), (trace::Calls{MoveTo(97, 57), DrawPixels(6, 6)}));
}

TEST_F(KeptPictureBoxes, BufferThreeFramesOldGetsTheBoxAroundTheLastTwo) {
  Draw({{50.25f, 50.25f, 0}});   // columns 47-52, rows 47-52
  Draw({{100.25f, 60.25f, 0}});  // columns 97-102, rows 57-62
  trace::SetBackBufferAge(3);
  EXPECT_EQ(Draw(kNowhere), (trace::Calls{MoveTo(47, 47), DrawPixels(56, 16)}));
}

TEST_F(KeptPictureBoxes, FrameThatDrewOutsideThePictureLeavesNothingToLayDown) {
  Draw(kNowhere);
  trace::SetBackBufferAge(2);
  EXPECT_EQ(Draw(kNowhere), trace::Calls{});
}

TEST_F(KeptPictureBoxes, FrameReadBackWholeIsLaidDownWhole) {
  Draw({});  // noted nothing
  trace::SetBackBufferAge(2);
  EXPECT_EQ(Draw(kNowhere), (trace::Calls{DrawPixels(300, 300)}));
}

TEST_F(KeptPictureBoxes, BufferOlderThanTheBoxesRememberedIsLaidDownWhole) {
  for (int frame = 0; frame < 6; ++frame) Draw({{50.25f, 50.25f, 0}});
  trace::SetBackBufferAge(kKeptPictureBoxHistory + 2);
  EXPECT_EQ(Draw(kNowhere), (trace::Calls{DrawPixels(300, 300)}));
}

TEST_F(KeptPictureBoxes, BufferFromBeforeARestartIsLaidDownWhole) {
  Draw({{50.25f, 50.25f, 0}});
  trace::Reshape(300, 200);
  Draw({{50.25f, 50.25f, 0}});  // the restart: one frame at the new size
  trace::SetBackBufferAge(2);     // the buffer holds the frame before the resize
  EXPECT_EQ(Draw(kNowhere), (trace::Calls{DrawPixels(300, 200)}));
  EXPECT_EQ(Draw(kNowhere), (trace::Calls{})) << "the frame before drew outside the picture";
}

// Where the heap has no block of the viewport's size, the picture is held in one of 3840 × 2160
// pixels, or else in the block it had (300 × 300 pixels, 360 000 bytes, from the fixture's first
// frame): the lowest rows that fit are kept, laid down and read back; never a crash.
struct ShortCase {
  const char* what;
  std::size_t refuse_above;  // bytes
  int width, height;
  int rows;  // worked out by hand
};
void PrintTo(const ShortCase& c, std::ostream* out) { *out << c.what; }

class KeptPictureShortOfMemory : public KeptPicture, public testing::WithParamInterface<ShortCase> {
 protected:
  void SetUp() override {
    if (!kHeapCanBeMadeShort) GTEST_SKIP() << "the sanitizer build owns the allocator";
    KeptPicture::SetUp();
    trace::Frame();  // the 300 x 300 picture
  }
  void TearDown() override {
    calloc_refuses_above = SIZE_MAX;
    KeptPicture::TearDown();
  }
  static int Rows(const trace::Calls& calls, const char* name, int width) {
    int rows = 0;
    for (const trace::Call& call : trace::Named(calls, name)) {
      const bool read = call.name == "glReadPixels";
      EXPECT_EQ(call.i(read ? 2 : 0), width) << call;
      rows += int(call.i(read ? 3 : 1));
    }
    return rows;
  }
};

TEST_P(KeptPictureShortOfMemory, KeepsTheLowestRowsItsLargestBlockHolds) {
  const ShortCase& c = GetParam();
  calloc_refuses_above = c.refuse_above;
  trace::Reshape(c.width, c.height);
  const trace::Calls frame = trace::Frame();  // the restart: laid down and read back whole
  EXPECT_EQ(Rows(Before(frame), "glDrawPixels", c.width), c.rows);
  EXPECT_EQ(Rows(After(frame), "glReadPixels", c.width), c.rows);
  calloc_refuses_above = SIZE_MAX;
  trace::Reshape(300, 300);
  EXPECT_EQ(Rows(Before(trace::Frame()), "glDrawPixels", 300), 300) << "memory back, the whole picture is kept again";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptPictureShortOfMemory,
    testing::Values(
        // 3840 * 2160 * 4 = 33 177 600 bytes, rows of 16 000: 2073 rows.
        ShortCase{"room_for_3840_x_2160_only", 40000000, 4000, 4000, 2073},
        // 360 000 bytes, rows of 16 000: 22 rows.
        ShortCase{"room_for_nothing_larger", 1000000, 4000, 4000, 22},
        // A row of 800 000 bytes does not fit in 360 000.
        ShortCase{"a_row_wider_than_the_block_it_had", 1000000, 200000, 2, 0}),
    [](const testing::TestParamInfo<ShortCase>& info) { return std::string(info.param.what); });

}  // namespace
