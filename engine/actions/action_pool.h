// Memory for actions. An action tree is made in one burst (the children, then the sequence or
// spawn around them, then the repeat) and then stepped every frame for a long time; from the
// general heap its objects land between nodes, vectors and strings, so each step walks from one
// cache line to another far away. Here they come from their own chunks, one after another, so a
// tree made at once sits in one block. Freed memory is kept per size for the next action; it is
// never given back while the process runs. Under AddressSanitizer each action is a malloc of
// its own, so a use after free of an action is still caught.
#pragma once
#include <cstddef>

namespace sk::actionpool {

/// Memory for an action object or its inline parts; any thread (one lock).
void* allocate(size_t bytes);
/// Gives back what allocate(bytes) returned, with the same size.
void release(void* p, size_t bytes);

/// For the vectors that belong to actions (a sequence's steps, a node's running actions), so
/// they sit in the same block as the actions they list.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(actionpool::allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { actionpool::release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const Allocator<U>&) const { return false; }
};

}  // namespace sk::actionpool
