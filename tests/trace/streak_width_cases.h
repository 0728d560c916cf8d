// The random line width of effet_r9 and effet_r10: one draw a frame, before any rebirth of the
// frame, times 0.001, handed to GL as it is. Included after streak_cases.h.

TEST_P(Streaks, OneLineWidthIsDrawnEveryFrameBeforeTheStreaks) {
  StartProgram({0}, 16);
  ExampleRand rand = RandAfter(0);
  for (int f = 1; f <= 3; ++f) {
    if (f == 2) particles[0].life = -1;  // this rebirth draws after the width of its frame
    const trace::Calls frame = trace::Frame();
    const int k = rand();
    ASSERT_EQ(trace::Named(frame, "glLineWidth"), (trace::Calls{{"glLineWidth", {F(k * 0.001)}}}));
    EXPECT_EQ(trace::Names(frame)[6], "glLineWidth");
    if (f == 2) {
      EXPECT_EQ(particles[0], Spawn(rand(), 1.0f));
    }
  }
}

TEST_P(Streaks, WidthIsTheDrawTimesOneThousandthPassedOnAsItIs) {
  // A draw of 0 asks for width 0; GL refuses it and keeps the last width, so 0 goes out as is.
  const struct {
    int draw;
    float width;
  } cases[] = {{0, 0.0f}, {1, F(0.001)}, {1000, 1.0f}, {32767, F(32.767)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draw);
    trace::Reset();
    StartProgram({0});
    SeedRand(ExampleRand::StateBeforeDraw(c.draw));
    const trace::Calls frame = trace::Frame();
    EXPECT_EQ(trace::Named(frame, "glLineWidth")[0], (trace::Call{"glLineWidth", {c.width}}));
  }
}
