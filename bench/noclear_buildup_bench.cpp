// What keeping the no-clear picture costs per frame, rendered off screen with Mesa, at the
// programs' opening 300 × 300 and at full HD: a frame of the dotted curve under each kind of
// swap, and the whole picture laid down and read back, as after a resize or when the back
// buffer's contents are unknown.
#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "noclear/kept_picture.h"

namespace {

// An off-screen double-buffered window of the given size, its viewport on the whole of it,
// with the given swap ("copy" or "exchange").
void OpenWindow(int width, int height, const char* swap) {
  std::vector<std::string> words{"noclear_buildup_bench", "-size", std::to_string(width) + "x" + std::to_string(height),
                                 "-swap", swap};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(words.size());
  glutInit(&argc, argv.data());
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutCreateWindow("noclear_buildup_bench");
  glViewport(0, 0, width, height);
}

void SetPixelCounter(benchmark::State& state) {
  state.counters["pixels"] = double(state.range(0)) * double(state.range(1));
}

// The keeping of one frame of the dotted curve, which draws one dot: with identity matrices,
// the point (0, 0, 0) lands in the middle of the window. A copying swap keeps the last frame, so
// only the dot's box is read back; an exchanging one also has the last frame's box laid down.
void DotFrames(benchmark::State& state, const char* swap) {
  OpenWindow(int(state.range(0)), int(state.range(1)), swap);
  for (auto _ : state) {
    RestorePicture();
    glPointSize(3);
    NoteVertex(0, 0, 0);
    KeepPicture();
    glFinish();
    state.PauseTiming();  // the swap is the platform's own cost, copying or exchanging in memory
    glutSwapBuffers();
    state.ResumeTiming();
  }
  SetPixelCounter(state);
}
void BM_DotFrameCopying(benchmark::State& state) { DotFrames(state, "copy"); }
void BM_DotFrameExchanging(benchmark::State& state) { DotFrames(state, "exchange"); }

// The whole picture, laid down (glDrawPixels) and read back (glReadPixels): with no swap the
// buffer's age is unknown and, the picture never changing, nothing can be probed; a frame that
// notes no vertex is read back whole.
void BM_WholePicture(benchmark::State& state) {
  OpenWindow(int(state.range(0)), int(state.range(1)), "copy");
  for (auto _ : state) {
    RestorePicture();
    KeepPicture();
  }
  SetPixelCounter(state);
}

}  // namespace

BENCHMARK(BM_DotFrameCopying)->Args({300, 300})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DotFrameExchanging)->Args({300, 300})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholePicture)->Args({300, 300})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
