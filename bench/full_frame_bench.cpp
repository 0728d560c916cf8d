// What a program's whole frame costs rendered with real Mesa off screen (the headless platform):
// its own work, OpenGL's rasterising, and the buffer swap, at the program's own window size and at
// 1920 × 1080. Linked with one program (P_full_bench).
//
// The swap copies the frame, as a software renderer's window does when it shows one. Frames are
// timed on the wall clock, since Mesa may rasterise on threads of its own.
#include <GL/glut.h>
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "program_under_bench.h"

namespace {

using bench::kMsPerFrame;
using bench::kWarmUpFrames;
// After a resize: the no-clear pictures restart, and Mesa's buffers settle at the new size.
constexpr int kFramesAfterResize = 10;

const headless::Size kFullHd{1920, 1080};

headless::Size own_size;
std::optional<headless::Size> drawn_size;  // none: the program's own

std::string SizeText(headless::Size size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// Runs the program at its own size for the warm-up; its main returns when the headless loop has
// drawn those frames.
void StartProgram() {
  std::vector<std::string> words{kProgramUnderBench, "-no-png", "-swap", "copy", "-ms-per-frame",
                                 std::to_string(kMsPerFrame), "-frames", std::to_string(kWarmUpFrames)};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  effet_main(static_cast<int>(words.size()), argv.data());
  own_size = {glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT)};
}

void FullFrame(benchmark::State& state, std::optional<headless::Size> size) {
  if (size.has_value() != drawn_size.has_value()) {
    headless::ResizeWindow(size.value_or(own_size));
    headless::RunMoreFrames(kFramesAfterResize);
    drawn_size = size;
  }
  for (auto _ : state) headless::RunMoreFrames(1);
  state.counters["width"] = glutGet(GLUT_WINDOW_WIDTH);
  state.counters["height"] = glutGet(GLUT_WINDOW_HEIGHT);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

const char* GlString(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text ? text : "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  StartProgram();
  benchmark::AddCustomContext("gl_renderer", GlString(GL_RENDERER));
  benchmark::AddCustomContext("gl_version", GlString(GL_VERSION));

  const std::string name = kProgramUnderBench;
  benchmark::RegisterBenchmark((name + "/full/own_size").c_str(), FullFrame, std::nullopt)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark((name + "/full/" + SizeText(kFullHd)).c_str(), FullFrame, kFullHd)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
