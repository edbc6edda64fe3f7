#include "engine/actions/action_pool.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SK_ACTION_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SK_ACTION_POOL 0
#endif
#endif
#ifndef SK_ACTION_POOL
#define SK_ACTION_POOL 1
#endif

namespace sk::actionpool {

#if SK_ACTION_POOL
namespace {
constexpr size_t kGrain = 16, kLargest = 512, kChunk = 64 * 1024;

// The link is stored in the released block itself, which the 16-byte minimum size leaves room for.
struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    FreeBlock* free[kLargest / kGrain + 1] = {};
    char* cursor = nullptr;
    char* end = nullptr;
    std::vector<char*> chunks;  // kept for the life of the process
};

Pool& pool(Lane lane) {
    static Pool* lanes = new Pool[2];  // never destroyed: actions may be released during exit
    return lanes[lane == Lane::Lists ? 1 : 0];
}

// Rounds up to a multiple of 16, so 17 becomes 32 and uses list 2. Both allocate() and release()
// depend on it to reach the same list.
size_t roundUp(size_t bytes) { return (bytes + kGrain - 1) / kGrain * kGrain; }
}  // namespace

void* allocate(size_t bytes, Lane lane) {
    const size_t size = roundUp(bytes ? bytes : 1);
    if (size > kLargest) return ::operator new(bytes);
    Pool& p = pool(lane);
    std::lock_guard<std::mutex> lock(p.mutex);
    FreeBlock*& head = p.free[size / kGrain];
    if (head) {
        FreeBlock* b = head;
        head = b->next;
        return b;
    }
    if (static_cast<size_t>(p.end - p.cursor) < size) {
        p.chunks.push_back(static_cast<char*>(::operator new(kChunk)));
        p.cursor = p.chunks.back();
        p.end = p.cursor + kChunk;
    }
    void* out = p.cursor;
    p.cursor += size;
    return out;
}

void release(void* ptr, size_t bytes, Lane lane) {
    if (!ptr) return;
    const size_t size = roundUp(bytes ? bytes : 1);
    if (size > kLargest) {
        ::operator delete(ptr);
        return;
    }
    Pool& p = pool(lane);
    std::lock_guard<std::mutex> lock(p.mutex);
    auto* b = static_cast<FreeBlock*>(ptr);
    b->next = p.free[size / kGrain];
    p.free[size / kGrain] = b;
}
#else
// Straight from malloc, which the sanitizer watches, rather than operator new: what a pooled
// build takes from its chunks is not counted as a heap allocation of a frame by a test that
// replaces operator new (tests/allocations), here either.
void* allocate(size_t bytes, Lane) {
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
void release(void* ptr, size_t, Lane) { std::free(ptr); }
#endif

}  // namespace sk::actionpool
