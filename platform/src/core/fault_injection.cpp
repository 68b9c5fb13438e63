// The counters behind win32/kelv_fault.h. Built into every configuration (it is small);
// only builds with KELV_FAULT_INJECTION call it.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "win32/kelv_fault.h"

namespace {

// The call that brings calls up to failAt is the single one to fail: with failAt 3, calls 1 and 2
// pass, call 3 fails and later ones pass again.
struct Counter {
  std::atomic<unsigned long long> calls{0};
  std::atomic<unsigned long long> failed{0};
  unsigned long long failAt = 0;  // 0: never
};

struct Faults {
  Counter counters[2];
  bool report = false;
  Faults() {
    const char* names[2] = {"KELV_FAULT_ALLOC", "KELV_FAULT_FILE"};
    for (int i = 0; i < 2; ++i) {
      // Text that does not start with a number parses as 0, which leaves that counter counting but
      // not failing.
      if (const char* value = std::getenv(names[i]))
        counters[i].failAt = std::strtoull(value, nullptr, 10);
    }
    const char* report = std::getenv("KELV_FAULT_REPORT");
    this->report = report && *report == '1';
  }
};

Faults& State() {
  // Allocated and not freed, so the counters are still readable when ReportFaults runs as a
  // destructor.
  static Faults& faults = *new Faults;
  return faults;
}

__attribute__((destructor)) void ReportFaults() {
  Faults& f = State();
  if (!f.report) return;
  std::fprintf(stderr, "kelv-fault: alloc %llu %llu file %llu %llu\n", f.counters[0].calls.load(),
               f.counters[0].failed.load(), f.counters[1].calls.load(),
               f.counters[1].failed.load());
}

}  // namespace

extern "C" WINBASEAPI BOOL KelvFaultNext(DWORD kind) {
  if (kind > KELV_FAULT_FILE) return FALSE;
  Counter& c = State().counters[kind];
  // The atomic increment gives concurrent callers distinct numbers, so just one of them can match
  // failAt.
  const unsigned long long n = ++c.calls;
  if (c.failAt == 0 || n != c.failAt) return FALSE;
  ++c.failed;
  return TRUE;
}
