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

  // A meter that draws on stderr only when stderr is a terminal.
  static ProgressMeter ForTerminal(std::string label);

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

  // True once Ctrl-C was pressed while the current InterruptScope is active.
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

// While alive, SIGINT asks every meter to cancel instead of killing the process. A
// second Ctrl-C ends the process at once, after removing the file registered with
// RemoveOnForcedExit (so a forced stop leaves no half-written output either).
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  // The file to delete when the process is stopped by a second Ctrl-C; empty for none.
  static void RemoveOnForcedExit(const std::string& path);
};

}  // namespace kelv::host
