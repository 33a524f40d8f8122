#pragma once
// Large zero-filled buffers without a pass of zeros over them.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

#include "core/base/huge_pages.h"

namespace orvel {

/// Memory from calloc, whose large blocks come from the system already zero, with nothing
/// constructed by resize(): a fresh image or label workspace then costs a page fault for each
/// page when it is first written (on whichever thread writes it), not a pass of zeros on one
/// thread first. Large blocks get huge pages where the system grants them, which cuts those
/// faults from one per 4 KB to one per 2 MB.
/// A vector shrunk and grown again within its capacity keeps the old values, so such vectors
/// are sized once.
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(size_t n) {
        void* p = std::calloc(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        AdviseHugePages(p, n * sizeof(T));
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <class U>
    void construct(U*) noexcept {}  // already zero
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    bool operator==(const ZeroedAllocator&) const { return true; }
};

}  // namespace orvel
