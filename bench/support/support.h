// Shared by every benchmark program: run the Google Benchmark cases quietly, collect their
// times, and print figures as "name: value unit" (ratios as "name: value x") on stdout.
#pragma once
#include <map>
#include <string>

namespace skbench {

/// Runs all registered benchmarks (console output goes to stderr); returns real time per
/// iteration in nanoseconds by benchmark name, and any user counters as "name/counter".
std::map<std::string, double> runAll(int argc, char** argv);
/// Prints one figure line.
void figure(const std::string& name, double value, const std::string& unit);

}  // namespace skbench
