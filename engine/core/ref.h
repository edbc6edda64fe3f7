// Intrusive reference counting. Every engine object that may outlive its creator's scope
// (nodes, actions, textures, skeleton data) derives from Ref and is held through RefPtr<T>.
// There is no autorelease pool and no manual retain/release in game code: a factory returns a
// RefPtr, a parent holds its children, a node holds its actions and timers.
#pragma once
#include <cstdint>
#include <utility>

namespace sk {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain() const { ++refs_; }
    void release() const {
        if (--refs_ == 0) delete this;
    }
    int refCount() const { return refs_; }

private:
    mutable int refs_ = 0;
};

/// Owning pointer to a Ref-derived object; copying retains, destruction releases.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }
    RefPtr(const RefPtr& o) : p_(o.p_) { if (p_) p_->retain(); }
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    RefPtr(const RefPtr<U>& o) : p_(o.get()) { if (p_) p_->retain(); }
    ~RefPtr() { if (p_) p_->release(); }

    RefPtr& operator=(RefPtr o) noexcept { std::swap(p_, o.p_); return *this; }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    operator T*() const { return p_; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }

private:
    T* p_ = nullptr;
};

/// Allocates a T and wraps it; the usual body of a `create()` factory.
template <class T, class... A>
RefPtr<T> make(A&&... a) { return RefPtr<T>(new T(std::forward<A>(a)...)); }

template <class T, class U>
RefPtr<T> refCast(const RefPtr<U>& p) { return RefPtr<T>(dynamic_cast<T*>(p.get())); }

}  // namespace sk
