// Interlocked operations, critical sections and time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "win32/kernel.h"

namespace {

// Exercises the Interlocked functions, critical sections and tick count of win32/kernel.h.
// Single-threaded steps pin the exact return values first, then four threads work on one counter
// so that a lost update would show in the total. The steps within a test depend on each other,
// because each expectation starts from the value the one before it left.
TEST(Interlocked, ReturnValues) {
  volatile LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 1);
  EXPECT_EQ(v, 11);
  v = 0x7FFFFFFF;
  EXPECT_EQ(InterlockedIncrement(&v), static_cast<LONG>(0x80000000u));  // wraps
  int a = 0, b = 0;
  PVOID volatile p = &a;
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  // p holds &b here, so the comparand &a does not match: the call returns &b and leaves p alone.
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b);
  EXPECT_EQ(p, &b);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
  EXPECT_EQ(p, &a);
}

TEST(Interlocked, CountsAcrossThreads) {
  volatile LONG count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&count] {
      for (int i = 0; i < 20000; ++i) {
        InterlockedIncrement(&count);
        InterlockedIncrement(&count);
        InterlockedDecrement(&count);
      }
    });
  }
  for (auto& th : threads) th.join();
  // Each pass adds two and takes one away, so it nets one, and four threads of 20000 passes must
  // end at 80000.
  EXPECT_EQ(count, 4 * 20000);
}

TEST(CriticalSection, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // the owner may enter again
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  std::atomic<int> otherGot{-1};
  // The attempt has to come from another thread, since the owner would simply enter again.
  std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
  EXPECT_EQ(otherGot, FALSE);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  // Three leaves balance two enters and one successful try; with one fewer the section would stay
  // owned and the next attempt would fail.
  LeaveCriticalSection(&cs);
  std::thread([&] {
    otherGot = TryEnterCriticalSection(&cs);
    // The thread that got the section must also release it before it ends, or the workers below
    // would block.
    if (otherGot) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_EQ(otherGot, TRUE);

  long shared = 0;  // guarded by cs only
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&cs);
        shared = shared + 1;
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared, 4 * 20000);
  DeleteCriticalSection(&cs);
  EXPECT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  DeleteCriticalSection(&cs);
}

TEST(Time, TickCountMovesForwardAcrossSleep) {
  DWORD before = GetTickCount();
  Sleep(20);
  DWORD elapsed = GetTickCount() - before;  // unsigned: survives a wrap
  EXPECT_GE(elapsed, 20u);
  EXPECT_NE(GetCurrentThreadId(), 0u);
  EXPECT_NE(GetCurrentProcessId(), 0u);
  DWORD main = GetCurrentThreadId();
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(main, other);
}

}  // namespace
