// What keeping the no-clear picture costs per frame, rendered off screen with Mesa: laying the
// kept picture down before the frame and reading it back before the swap, at the programs'
// opening 300 × 300 and at full HD.
#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "noclear/kept_picture.h"

namespace {

// An off-screen double-buffered window of the given size, its viewport on the whole of it.
void OpenWindow(int width, int height) {
  std::vector<std::string> words{"noclear_buildup_bench", "-size", std::to_string(width) + "x" + std::to_string(height)};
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

// The whole build-up of one frame.
void BM_KeepAndRestore(benchmark::State& state) {
  OpenWindow(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    RestorePicture();
    KeepPicture();
  }
  SetPixelCounter(state);
}

// Its halves: laying the picture down (glDrawPixels) ...
void BM_Restore(benchmark::State& state) {
  OpenWindow(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    RestorePicture();
    glFinish();
  }
  SetPixelCounter(state);
}

// ... and reading it back (glReadPixels).
void BM_Keep(benchmark::State& state) {
  OpenWindow(int(state.range(0)), int(state.range(1)));
  RestorePicture();  // takes the window's size
  for (auto _ : state) KeepPicture();
  SetPixelCounter(state);
}

}  // namespace

BENCHMARK(BM_KeepAndRestore)->Args({300, 300})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Restore)->Args({300, 300})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keep)->Args({300, 300})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
