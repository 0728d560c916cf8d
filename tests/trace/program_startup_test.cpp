// Every program, linked alone on the trace platform: main's calls, the first Reshape and the
// frame's clear and ending, against the documented settings of the program's row.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "allocation_count.h"
#include "program.h"
#include "startup_table.h"

namespace {

class ProgramShell : public testing::Test {
 protected:
  void SetUp() override { trace::Reset(); }
  const ExpectedRow& row = ExpectedRowFor(kProgramUnderTest);
};

TEST_F(ProgramShell, MainMakesThePatternsCallsWithTheRowsSettings) {
  const trace::Run run = trace::RunProgram(effet_main, 0, {kProgramUnderTest});
  EXPECT_EQ(run.start_up, ExpectedStartUp(row));
}

TEST_F(ProgramShell, FirstReshapeAndAResize) {
  const trace::Run run = trace::RunProgram(effet_main, 0, {kProgramUnderTest});
  EXPECT_EQ(run.reshape, ExpectedReshape(row, row.width, row.height));
  EXPECT_EQ(trace::Reshape(640, 360), ExpectedReshape(row, 640, 360));
}

TEST_F(ProgramShell, FrameClearsAsTheRowSaysAndEndsWithSwapThenRedisplay) {
  trace::SetClock({40}, 16);
  const trace::Run run = trace::RunProgram(effet_main, 2, {kProgramUnderTest});
  for (const trace::Calls& frame : run.frames) {
    ASSERT_GE(frame.size(), 2u);
    EXPECT_EQ(frame[frame.size() - 2].name, "glutSwapBuffers");
    EXPECT_EQ(frame[frame.size() - 1].name, "glutPostRedisplay");
    const trace::Calls clears = trace::Named(frame, "glClear");
    if (row.clears) {
      ASSERT_EQ(clears.size(), 1u);
      EXPECT_EQ(clears[0].i(0), GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      EXPECT_TRUE(clears.empty());
    }
  }
}

// Everything a program keeps is set up before its first frame: its frames, respawns included,
// allocate nothing.
TEST_F(ProgramShell, FramesAllocateNothing) {
  if (!AllocationsCounted()) GTEST_SKIP() << "the sanitizer build owns the allocator";
  trace::SetClock({40}, 16);
  trace::RunProgram(effet_main, 1, {kProgramUnderTest});
  trace::SetRecording(false);  // the recorder's own lists would count
  const long before = AllocationsSoFar();
  for (int frame = 0; frame < 120; ++frame) Draw();
  const long during = AllocationsSoFar() - before;
  trace::SetRecording(true);
  EXPECT_EQ(during, 0);
}

TEST(AllocationCount, SeesMallocAndOperatorNew) {
  if (!AllocationsCounted()) GTEST_SKIP() << "the sanitizer build owns the allocator";
  void* (*volatile allocate)(std::size_t) = std::malloc;  // not optimised away
  const long before = AllocationsSoFar();
  void* block = allocate(64);
  void* object = ::operator new(64);
  const long during = AllocationsSoFar() - before;
  ::operator delete(object);
  std::free(block);
  EXPECT_EQ(during, 2);
}

}  // namespace
