// Progress of long host operations: shown on stderr when it is a terminal, and the way
// a user cancels (Ctrl-C turns the next progress answer negative).
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

#include "win32/types.h"

namespace kelv::host {

// Reports one operation's progress. Report() is what the host's Progress operations
// answer: S_OK to go on, E_ABORT once the user cancelled.
class ProgressMeter {
 public:
  // A meter that draws "label  42%" on out when out is not null.
  explicit ProgressMeter(std::string label = {}, std::FILE* out = nullptr);
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // A meter that draws on stderr when stderr is a terminal (or always, or never, as
  // SetDisplay chose for the process).
  static ProgressMeter ForTerminal(std::string label);
  enum class Display { kTerminal, kAlways, kNever };
  static void SetDisplay(Display display);

  HRESULT Report(float fraction);
  void SetLabel(std::string label);
  // Clears the line drawn so far.
  void Finish();

  // Cancels now, or at the given report (1 = the first), for tests and callers that
  // stop an operation themselves.
  void Cancel() { cancelled_ = true; }
  void CancelAtReport(int report) { cancelAt_ = report; }
  // Hears every report on the reporting thread; answering false cancels (for a host that
  // shows progress elsewhere, such as the studio's page).
  void SetListener(std::function<bool(float)> listener) { listener_ = std::move(listener); }
  bool cancelled() const { return cancelled_ || InterruptRequested(); }
  int reports() const { return reports_; }
  float last() const { return last_; }

  // True once Ctrl-C (or SIGTERM, SIGHUP) came while the current InterruptScope is
  // active.
  static bool InterruptRequested();

 private:
  std::string label_;
  std::FILE* out_ = nullptr;
  bool cancelled_ = false;
  int cancelAt_ = 0;
  int reports_ = 0;
  float last_ = -1.0f;
  int shownPercent_ = -1;
  bool drawn_ = false;
  std::function<bool(float)> listener_;
};

// While alive, SIGINT, SIGTERM and SIGHUP ask every meter to cancel instead of ending
// the process, so that a long operation stops at its next progress report and cleans up
// on its way out. A second signal ends the process at once, after removing the files
// kept with KeepForForcedExit (so a forced stop leaves no half-written output either).
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // Removes path when the process is stopped by a signal outside a scope or by a second
  // one inside; returns a slot for ForgetForForcedExit, or -1 when none is free.
  static int KeepForForcedExit(const std::string& path);
  static void ForgetForForcedExit(int slot);
};

// Makes SIGINT, SIGTERM and SIGHUP end the process for good for the rest of its life:
// the files kept with KeepForForcedExit are removed and the exit status is 128 plus the
// signal's number, as a shell reports a process stopped by it. Inside an InterruptScope
// the first signal cancels instead. SIGPIPE is ignored, so that writes to a closed
// pipe fail and the command cleans up.
void EndCleanlyOnSignals();

// The first of those signals the process received (0 when none); unlike
// InterruptRequested it stays set after the scope ends.
int StopSignal();

}  // namespace kelv::host
