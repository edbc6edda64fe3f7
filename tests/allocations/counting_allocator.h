// This test program replaces the global operator new and delete with ones that count, so a test
// can see how many heap allocations a stretch of code makes (any thread's, while counting is on).
// With SK_TRACE_ALLOCATIONS set in the environment each counted allocation also prints where it
// came from (a raw backtrace on stderr, for addr2line or gdb), to find the code that made it.
#pragma once
#include <cstddef>

namespace alloctest {

/// Starts counting from zero.
void startCounting();
/// Stops counting; the allocations made since startCounting().
size_t stopCounting();
/// The allocations that `run()` makes.
template <class Run>
size_t allocationsOf(Run&& run) {
    startCounting();
    run();
    return stopCounting();
}

}  // namespace alloctest
