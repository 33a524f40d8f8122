// Opening an image that cannot be allocated: the program reports it and keeps every other
// window. Memory runs out on purpose here: large allocations of this test binary can be made to
// fail from a chosen one on.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "core/base/msg.h"
#include "shell_fixture.h"

namespace {
constexpr std::size_t kLarge = std::size_t{1} << 20;
// How many more large allocations succeed; negative when none is made to fail.
std::atomic<long> gLargeLeft{-1};
}  // namespace

void* operator new(std::size_t n) {
    if (n >= kLarge) {
        long left = gLargeLeft.load();
        while (left > 0 && !gLargeLeft.compare_exchange_weak(left, left - 1)) {
        }
        if (left == 0) throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace orvel::test {
namespace {

using OpenOutOfMemoryTest = ShellTest;

TEST_F(OpenOutOfMemoryTest, AnImageThatCannotBeAllocatedIsReportedAndTheOthersStay) {
    ImageWindow* first = OpenRamp("first.bmp", 40, 30);
    ASSERT_NE(first, nullptr);
    const std::string big = dir / "big.tif";
    WriteTestImage(big, GreyRamp(1500, 1000));  // each copy of its pixels is a large allocation

    // Memory runs out at each large allocation of the open in turn, until the open needs no more.
    bool opened = false;
    for (long allowed = 0; allowed < 12 && !opened; ++allowed) {
        SCOPED_TRACE(allowed);
        prompter.Clear();
        const auto before = frame->imageWindows().size();
        gLargeLeft = allowed;
        ImageWindow* w = nullptr;
        EXPECT_NO_THROW(w = OpenPath(big));
        gLargeLeft = -1;
        opened = w != nullptr;
        if (!opened) {
            EXPECT_EQ(prompter.ids(), std::vector<int>{msg::InsufficientMemory});
            EXPECT_EQ(frame->imageWindows().size(), before);
        }
        EXPECT_TRUE(frame->imageWindows().contains(first));
        EXPECT_EQ(DibGetPixel(first->record().image, 5, 2), 11);
    }
    EXPECT_TRUE(opened);
}

TEST_F(OpenOutOfMemoryTest, ARestoreThatRunsOutOfMemoryKeepsTheChangedImage) {
    ImageWindow* w = OpenRamp("big.tif", 1500, 1000);
    ASSERT_NE(w, nullptr);
    bool restored = false;
    for (long allowed = 0; allowed < 12 && !restored; ++allowed) {
        SCOPED_TRACE(allowed);
        ImageWindow* current = frame->imageWindows().last();
        current->record().modified = 1;
        prompter.Clear();
        prompter.Push(kAnswerYes);  // discard the changes
        int result = -1;
        gLargeLeft = allowed;
        EXPECT_NO_THROW(result = frame->Command(cmd::RestoreImage));
        gLargeLeft = -1;
        QApplication::processEvents();
        ASSERT_EQ(frame->imageWindows().size(), 1);
        restored = result == 0;
        if (!restored) {
            const std::vector<int> ids = prompter.ids();
            EXPECT_NE(std::find(ids.begin(), ids.end(), msg::InsufficientMemory), ids.end());
            EXPECT_EQ(frame->imageWindows().last(), current);  // the changed window stays
        }
    }
    EXPECT_TRUE(restored);
}

}  // namespace
}  // namespace orvel::test
