// The studio's window thread.
#include "host/studio/window_thread.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelv::host::studio {
namespace {

TEST(WindowThread, RunsWorkInOrderOnOneThreadAndGivesItsResult) {
  WindowThread thread;
  const std::thread::id here = std::this_thread::get_id();
  const std::thread::id there = thread.Run([] { return std::this_thread::get_id(); });
  EXPECT_NE(there, here);
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) thread.Post([&order, i] { order.push_back(i); });
  // Run waits behind what was posted before it.
  const size_t seen = thread.Run([&order] { return order.size(); });
  EXPECT_EQ(seen, 5u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(thread.Run([] { return std::this_thread::get_id(); }), there);
  }
}

TEST(WindowThread, WorkHandedOnFromTheThreadItselfRunsAtOnce) {
  WindowThread thread;
  // Waiting for itself would never end; the inner work runs in place.
  const int result = thread.Run([&thread] { return thread.Run([] { return 41; }) + 1; });
  EXPECT_EQ(result, 42);
}

TEST(WindowThread, FinishesWhatIsQueuedBeforeItEnds) {
  int done = 0;
  {
    WindowThread thread;
    for (int i = 0; i < 100; ++i) thread.Post([&done] { ++done; });
  }
  EXPECT_EQ(done, 100);
}

}  // namespace
}  // namespace kelv::host::studio
