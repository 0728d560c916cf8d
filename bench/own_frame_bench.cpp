// What a program's own work costs per frame: its Draw on the trace platform with recording off,
// where every GL call returns at once, so what is timed is the program's arithmetic, its random
// draws and the calls themselves. Linked with one program (P_own_bench).
#include <benchmark/benchmark.h>

#include <string>

#include "traced_program.h"
#include "trace/trace.h"

namespace {

// The vertices one frame sends, counted once with recording on.
std::size_t VerticesPerFrame() {
  trace::SetRecording(true);
  const std::size_t vertices = trace::Count(trace::Frame(), "glVertex3f");
  trace::SetRecording(false);
  return vertices;
}

void OwnFrame(benchmark::State& state, std::size_t vertices) {
  for (auto _ : state) Draw();
  state.counters["vertices"] = double(vertices);
  // Seconds per vertex, which the table shows in nanoseconds.
  state.counters["per_vertex"] =
      benchmark::Counter(double(vertices) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  bench::StartProgramWarm();
  const std::size_t vertices = VerticesPerFrame();

  benchmark::RegisterBenchmark((std::string(kProgramUnderBench) + "/own").c_str(), OwnFrame, vertices)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
