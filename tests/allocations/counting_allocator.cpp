/*
 * Backs the global operator new and delete with malloc and free so that allocations can be
 * counted. The replaced forms of new all go through allocate(), which adds to a process-wide
 * counter while counting is on. startCounting() and stopCounting() switch that one shared counter,
 * so a second start inside a measurement resets the first.
 */
#include "counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <unistd.h>
#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define SK_HAS_BACKTRACE 1
#endif

namespace alloctest {
namespace {
std::atomic<bool> gCounting{false};
std::atomic<size_t> gCount{0};
bool gTrace = false;
thread_local bool tInTrace = false;

void* allocate(std::size_t size, std::size_t align) {
    if (gCounting.load(std::memory_order_relaxed)) {
        gCount.fetch_add(1, std::memory_order_relaxed);
#ifdef SK_HAS_BACKTRACE
        // The flag is per thread: an allocation made inside backtrace() re-enters allocate(),
        // passes the counter above and skips this block instead of recursing.
        if (gTrace && !tInTrace) {
            tInTrace = true;  // backtrace() may allocate the first time it runs
            void* frames[24];
            const int n = backtrace(frames, 24);
            const char header[] = "--- allocation\n";
            (void)!write(STDERR_FILENO, header, sizeof header - 1);
            backtrace_symbols_fd(frames, n, STDERR_FILENO);
            tInTrace = false;
        }
#endif
    }
    // malloc(0) may return null, which the check below would turn into bad_alloc.
    if (size == 0) size = 1;
    // aligned_alloc gets a size rounded up to a multiple of the alignment: 20 bytes at 32 become
    // (20 + 31) / 32 * 32 = 32. Unaligned forms pass 0 and so take malloc.
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                                : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

void startCounting() {
    gTrace = std::getenv("SK_TRACE_ALLOCATIONS") != nullptr;
    // Zeroed before counting is switched on, so no allocation counted in this run is wiped.
    gCount.store(0);
    gCounting.store(true);
}

size_t stopCounting() {
    gCounting.store(false);
    return gCount.load();
}

}  // namespace alloctest

void* operator new(std::size_t n) { return alloctest::allocate(n, 0); }
void* operator new[](std::size_t n) { return alloctest::allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return alloctest::allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return alloctest::allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would terminate the program, so failure becomes
    // null here.
    try {
        return alloctest::allocate(n, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return alloctest::allocate(n, 0);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
