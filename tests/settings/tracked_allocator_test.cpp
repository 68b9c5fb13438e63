// The tracked allocator's byte count.
#include <gtest/gtest.h>

#include "server/tracked_allocator.h"

namespace kelv {
namespace {

// Checks that the byte count follows allocations and frees, and that sizes too large give null.
TEST(TrackedAllocator, CountsWhatIsLive) {
  size_t before = TrackedBytes();
  void* a = TrackedAlloc(100);
  void* b = TrackedCalloc(10, 8);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // 100 bytes plus 10 times 8.
  EXPECT_EQ(TrackedBytes(), before + 180);
  // Index 79 is the last of the 80 zeroed bytes.
  EXPECT_EQ(static_cast<uint8_t*>(b)[79], 0);
  TrackedFree(a);
  EXPECT_EQ(TrackedBytes(), before + 80);
  TrackedFree(b);
  TrackedFree(nullptr);
  EXPECT_EQ(TrackedBytes(), before);
}

TEST(TrackedAllocator, ImpossibleSizesFailWithNull) {
  EXPECT_EQ(TrackedAlloc(SIZE_MAX), nullptr);
  // The product does not fit in size_t.
  EXPECT_EQ(TrackedCalloc(SIZE_MAX / 2, 4), nullptr);
}

}  // namespace
}  // namespace kelv
