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

/// Which chunks memory comes from: the actions' own, or chunks aside for the lists that belong
/// to actions (a sequence's steps, a node's running actions). A frame steps the actions but
/// seldom reads those lists; kept aside, they do not sit between the actions of a tree, so a
/// tree made at once spans fewer cache lines.
enum class Lane { Actions, Lists };

/// Memory for an action object; any thread (one lock per lane).
void* allocate(size_t bytes, Lane lane = Lane::Actions);
/// Gives back what allocate(bytes, lane) returned, with the same size and lane.
void release(void* p, size_t bytes, Lane lane = Lane::Actions);

/// For the vectors that belong to actions, from the Lists lane.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(actionpool::allocate(n * sizeof(T), Lane::Lists)); }
    void deallocate(T* p, size_t n) { actionpool::release(p, n * sizeof(T), Lane::Lists); }
    template <class U>
    bool operator==(const Allocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const Allocator<U>&) const { return false; }
};

}  // namespace sk::actionpool
