/*
 * Runs the registered Google Benchmark cases and prints named figures. runAll hands a Collector to
 * the library as its reporter; the Collector reduces the repetitions of each benchmark to one time
 * in nanoseconds, which callers look up by benchmark name. The library's table goes to stderr, so
 * stdout is left to the lines figure prints.
 */
#include "bench/support/support.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

namespace skbench {

namespace {
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> results;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            // Mean, median and other aggregate rows are skipped too, as they are not runs of their
            // own.
            if (r.error_occurred || r.iterations == 0 || r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            // Counters named best_* are already a best: the least of every run's.
            for (const auto& [k, c] : r.counters)
                if (k.rfind("best_", 0) == 0) {
                    auto at = results.find(name + "/" + k);
                    if (at == results.end() || c.value < at->second) results[name + "/" + k] = c.value;
                }
            // Nanoseconds per iteration whatever unit the benchmark displays: 0.1 s over 50
            // iterations gives 2,000,000.
            const double ns = r.real_accumulated_time * 1e9 / (double)r.iterations;
            auto best = results.find(name);
            // Only a faster repetition gets past here, so the plain counters stored below belong
            // to the same run as the time.
            if (best != results.end() && best->second <= ns) continue;
            results[name] = ns;
            for (const auto& [k, c] : r.counters)
                if (k.rfind("best_", 0) != 0) results[name + "/" + k] = c.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Matches by prefix, so a flag written with its =value counts as given.
bool given(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
}
}  // namespace

std::map<std::string, double> runAll(int argc, char** argv) {
    std::vector<std::string> extra;
    if (!given(argc, argv, "--benchmark_repetitions")) extra.push_back("--benchmark_repetitions=" + std::to_string(kRepetitions));
    if (!given(argc, argv, "--benchmark_min_time")) extra.push_back("--benchmark_min_time=" + std::to_string(kMinSecondsPerRun));
    std::vector<char*> args(argv, argv + argc);
    // args points into the strings of extra, so extra must not grow or go away after this.
    for (auto& e : extra) args.push_back(e.data());
    int count = (int)args.size();
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    Collector c;
    c.SetOutputStream(&std::cerr);
    c.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&c);
    benchmark::Shutdown();
    return c.results;
}

void figure(const std::string& name, double value, const std::string& unit) {
    std::printf("%s: %.3f %s\n", name.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

}  // namespace skbench
