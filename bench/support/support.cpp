/*
 * Runs the registered benchmarks through a console reporter that also keeps each time and counter
 * by name, and prints figures on stdout, apart from the console table on stderr.
 */
#include "bench/support/support.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <iostream>

namespace skbench {

namespace {
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> results;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.error_occurred || r.iterations == 0) continue;
            // Accumulated seconds over all iterations become nanoseconds for one: 0.5 s over 1,000
            // iterations is 500,000 ns. A repeated name keeps its last value.
            double ns = r.real_accumulated_time * 1e9 / (double)r.iterations;
            results[r.benchmark_name()] = ns;
            for (const auto& [k, c] : r.counters) results[r.benchmark_name() + "/" + k] = c.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
}  // namespace

std::map<std::string, double> runAll(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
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
