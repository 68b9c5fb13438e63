// Progress display on a terminal and cancellation by Ctrl-C.
#include "host/progress_meter.h"

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace kelv::host {
namespace {

volatile sig_atomic_t gInterrupts = 0;
struct sigaction gPrevious;
int gScopes = 0;
// The file a forced stop removes; written only outside the handler, read inside it.
char gForcedExitPath[4096];

void OnInterrupt(int) {
  gInterrupts = gInterrupts + 1;
  if (gInterrupts >= 2) {
    if (gForcedExitPath[0] != 0) unlink(gForcedExitPath);
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
  }
}

}  // namespace

ProgressMeter::ProgressMeter(std::string label, std::FILE* out)
    : label_(std::move(label)), out_(out) {}

ProgressMeter::~ProgressMeter() {
  Finish();
}

ProgressMeter ProgressMeter::ForTerminal(std::string label) {
  return ProgressMeter(std::move(label), isatty(STDERR_FILENO) ? stderr : nullptr);
}

bool ProgressMeter::InterruptRequested() {
  return gInterrupts > 0;
}

HRESULT ProgressMeter::Report(float fraction) {
  ++reports_;
  last_ = fraction;
  if (cancelAt_ > 0 && reports_ >= cancelAt_) cancelled_ = true;
  if (InterruptRequested()) cancelled_ = true;  // kept after the interrupt scope ends
  if (listener_ && !listener_(fraction)) cancelled_ = true;
  if (cancelled_) return E_ABORT;
  if (out_) {
    float clamped = std::isfinite(fraction) ? std::fmin(std::fmax(fraction, 0.0f), 1.0f) : 0.0f;
    int percent = static_cast<int>(clamped * 100.0f);
    if (percent != shownPercent_) {
      shownPercent_ = percent;
      std::fprintf(out_, "\r%s %3d%%", label_.c_str(), percent);
      std::fflush(out_);
      drawn_ = true;
    }
  }
  return S_OK;
}

void ProgressMeter::SetLabel(std::string label) {
  Finish();
  label_ = std::move(label);
}

void ProgressMeter::Finish() {
  if (out_ && drawn_) {
    // Overwrite the line with spaces: the terminal may not know erase sequences.
    std::fprintf(out_, "\r%*s\r", static_cast<int>(label_.size()) + 5, "");
    std::fflush(out_);
  }
  drawn_ = false;
  shownPercent_ = -1;
}

InterruptScope::InterruptScope() {
  if (gScopes++ > 0) return;
  gInterrupts = 0;
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gPrevious);
}

InterruptScope::~InterruptScope() {
  if (--gScopes > 0) return;
  sigaction(SIGINT, &gPrevious, nullptr);
  gForcedExitPath[0] = 0;
  gInterrupts = 0;
}

void InterruptScope::RemoveOnForcedExit(const std::string& path) {
  // Clear first so the handler never sees a half-copied name.
  gForcedExitPath[0] = 0;
  if (path.size() >= sizeof(gForcedExitPath)) return;
  std::memcpy(gForcedExitPath + 1, path.c_str() + 1, path.size());
  gForcedExitPath[0] = path.empty() ? 0 : path[0];
}

}  // namespace kelv::host
