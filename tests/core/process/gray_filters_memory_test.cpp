// How many image-sized buffers a filter run holds. This test binary's allocations pass
// through a hook that, while a test watches, keeps the large ones alive at any moment and the
// most that were alive at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "core/base/parallel.h"
#include "core/process/gray_filters.h"
#include "process_fixtures.h"

namespace {

struct Watch {
    std::mutex mutex;  // locking it allocates nothing
    std::size_t threshold = 0;
    void* live[64] = {};
    int count = 0, peak = 0;
};
std::atomic<Watch*> gWatch{nullptr};

void Allocated(void* p, std::size_t n) {
    Watch* w = gWatch.load();
    if (!w || n < w->threshold) return;
    std::lock_guard lock(w->mutex);
    for (void*& slot : w->live)
        if (!slot) {
            slot = p;
            w->peak = std::max(w->peak, ++w->count);
            return;
        }
}

void Freed(void* p) {
    Watch* w = gWatch.load();
    if (!w || !p) return;
    std::lock_guard lock(w->mutex);
    for (void*& slot : w->live)
        if (slot == p) {
            slot = nullptr;
            --w->count;
            return;
        }
}

// Out of line, so that GCC does not see free() meet a pointer from operator new.
[[gnu::noinline]] void Release(void* p) {
    Freed(p);
    std::free(p);
}

}  // namespace

// Every unaligned form, so that no allocation of this binary meets a release of another
// allocator (the sanitizers check that).
void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Allocated(p, n);
    return p;
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    void* p = std::malloc(n ? n : 1);
    if (p) Allocated(p, n);
    return p;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}

namespace orvel {
namespace {

// Counts the buffers of at least `bytes` made and still alive while it exists.
class LargeBuffers {
  public:
    explicit LargeBuffers(std::size_t bytes) {
        watch_.threshold = bytes;
        gWatch.store(&watch_);
    }
    ~LargeBuffers() { gWatch.store(nullptr); }
    int peak() {
        std::lock_guard lock(watch_.mutex);
        return watch_.peak;
    }

  private:
    Watch watch_;
};

TEST(GrayFilterMemory, ARunOfManyIterationsHoldsOneWorkingImage) {
    // An odd size no other test uses, so that no spare of this layout is left over.
    const int w = 613, h = 419;
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    GrayFilter median = InitialGrayFilterTable()[kFilterMedian];
    median.iterations = 9;
    GrayFilter angle = InitialGrayFilterTable()[kFilterSobelAngle];
    angle.iterations = 5;
    for (int threads : {1, 8}) {
        SetThreadCount(threads);
        // A larger spare from an earlier run must not hide a fresh allocation.
        Dib image = test::NoiseImage(w, h, 3);
        NullProgress p;
        {
            LargeBuffers watch(pixels / 2);
            ASSERT_TRUE(ApplyGrayFilter(image, median, p));
            // Image + one working image: the image already existed, so one new buffer.
            EXPECT_LE(watch.peak(), 1) << threads << " threads";
        }
        {
            // The buffer the run replaced is the next run's working image.
            LargeBuffers watch(pixels / 2);
            ASSERT_TRUE(ApplyGrayFilter(image, angle, p));
            ASSERT_TRUE(ApplyGrayFilter(image, median, p));
            EXPECT_EQ(watch.peak(), 0) << threads << " threads";
        }
        // A cancelled run keeps its working image as the spare too.
        {
            LargeBuffers watch(pixels / 2);
            CancelAfter cancel(40);
            EXPECT_TRUE(ApplyGrayFilter(image, median, cancel).cancelled());
            ASSERT_TRUE(ApplyGrayFilter(image, median, p));
            EXPECT_EQ(watch.peak(), 0) << threads << " threads";
        }
    }
    SetThreadCount(0);
}

}  // namespace
}  // namespace orvel
