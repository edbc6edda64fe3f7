// Shared by every benchmark program: run the Google Benchmark cases quietly, collect their
// times, and print figures as "name: value unit" (ratios as "name: value x") on stdout.
//
// Best of N: every case runs kRepetitions times, briefly, and its figure is its fastest run
// (its counters come from that run). What else shares the core can only make a run slower, so
// the fastest holds from one run of the bench to the next where a mean or a single run does not.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

namespace skbench {

constexpr int kRepetitions = 7;
constexpr double kMinSecondsPerRun = 0.1;

/// Runs all registered benchmarks (console output goes to stderr), each kRepetitions times
/// unless the command line says otherwise; returns the fastest run's real time per iteration in
/// nanoseconds by benchmark name, and that run's user counters as "name/counter".
std::map<std::string, double> runAll(int argc, char** argv);
/// For work measured a frame at a time: times every iteration on its own and sets the counter
/// "best_ns" to the fastest (runAll keeps the fastest over all the runs). A frame that shared
/// its core or its cache with other work is slower, never faster, so the best frame is what
/// the code costs; an average over frames is at the mercy of a busy machine.
template <class Frame>
void timeEachFrame(benchmark::State& state, Frame&& frame) {
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        frame();
        best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    }
    state.counters["best_ns"] = best;
}

/// Prints one figure line.
void figure(const std::string& name, double value, const std::string& unit);

}  // namespace skbench
