// Interlocked operations, critical sections, sleeping, the tick count and ids.
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "win32/kernel.h"

namespace {

// A critical section holds a recursive pthread mutex in its opaque storage.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Opaque));
// The mutex is constructed in place, so alignment matters as much as size.
static_assert(alignof(pthread_mutex_t) <= alignof(CRITICAL_SECTION));

// Valid only between InitializeCriticalSection and DeleteCriticalSection, while a mutex object
// lives in the storage.
pthread_mutex_t* MutexOf(LPCRITICAL_SECTION section) {
  return std::launder(reinterpret_cast<pthread_mutex_t*>(section->Opaque));
}

}  // namespace

// Returns the new value, unlike InterlockedExchangeAdd, which returns the old one: from 5, this
// gives 6, while adding 1 there gives 5.
extern "C" WINBASEAPI LONG InterlockedIncrement(volatile LONG* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
extern "C" WINBASEAPI LONG InterlockedDecrement(volatile LONG* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
extern "C" WINBASEAPI LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
extern "C" WINBASEAPI LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange,
                                                      LONG comparand) {
  // Either way comparand ends up as the value found. With comparand 5 and exchange 9, a target of
  // 5 becomes 9 and 5 is returned; a target of 7 stays and 7 is returned. Callers detect success
  // by comparing the result with their comparand.
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return comparand;  // on failure the builtin stored the value it found
}
extern "C" WINBASEAPI LONG InterlockedExchangeAdd(volatile LONG* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
extern "C" WINBASEAPI PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
extern "C" WINBASEAPI PVOID InterlockedCompareExchangePointer(PVOID volatile* target,
                                                              PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return comparand;
}

extern "C" WINBASEAPI void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Lets the owning thread enter again without deadlock; it must leave as many times as it
  // entered.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(new (section->Opaque) pthread_mutex_t, &attr);
  // The mutex does not depend on the attribute object once initialised.
  pthread_mutexattr_destroy(&attr);
}
// The spin count is ignored; waiting is left to the pthread mutex.
extern "C" WINBASEAPI BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section,
                                                                 DWORD spinCount) {
  InitializeCriticalSection(section);
  return TRUE;
}
extern "C" WINBASEAPI void EnterCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_lock(MutexOf(section));
}
extern "C" WINBASEAPI BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return pthread_mutex_trylock(MutexOf(section)) == 0 ? TRUE : FALSE;
}
extern "C" WINBASEAPI void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_unlock(MutexOf(section));
}
// No thread may hold the section here, and it must be initialised again before further use.
extern "C" WINBASEAPI void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_destroy(MutexOf(section));
}

extern "C" WINBASEAPI void Sleep(DWORD milliseconds) {
  // 2500 ms becomes 2 s and 500000000 ns, keeping the nanosecond field below one second as
  // nanosleep requires.
  timespec t{static_cast<time_t>(milliseconds / 1000),
             static_cast<long>(milliseconds % 1000) * 1000000L};
  // When a signal interrupts the sleep, nanosleep writes the remaining time back to t, so the loop
  // waits for the rest rather than starting over.
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

extern "C" WINBASEAPI DWORD GetTickCount() {
  timespec t;
  // The monotonic clock does not jump when the wall clock is set.
  clock_gettime(CLOCK_MONOTONIC, &t);
  uint64_t ms =
      static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
  // Keeps the low 32 bits, so the count wraps about every 49.7 days. Unsigned subtraction of two
  // counts still gives the right interval across one wrap.
  return static_cast<DWORD>(ms);
}

extern "C" WINBASEAPI DWORD GetCurrentThreadId() {
  // The kernel's thread id, which fits a DWORD, rather than the opaque pthread_t.
  return static_cast<DWORD>(syscall(SYS_gettid));
}
extern "C" WINBASEAPI DWORD GetCurrentProcessId() {
  return static_cast<DWORD>(getpid());
}
