// Progress display on a terminal and cancellation by Ctrl-C.
#include "host/progress_meter.h"

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <iterator>

namespace kelv::host {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t gInterrupts = 0;
volatile sig_atomic_t gStopSignal = 0;
// Nonzero while an InterruptScope is alive: the first signal only cancels.
volatile sig_atomic_t gCooperative = 0;
struct sigaction gPrevious[3];
int gScopes = 0;
bool gEndForGood = false;

// The files a forced stop removes. A slot is written only outside the handler, its first
// byte last, so that the handler never sees a half-copied name.
constexpr int kForcedExitSlots = 8;
char gForcedExitPaths[kForcedExitSlots][4096];

void RemoveKeptFiles() {
  for (char* path : gForcedExitPaths) {
    if (path[0] != 0) unlink(path);
  }
}

void OnStopSignal(int signal) {
  if (gStopSignal == 0) gStopSignal = signal;
  gInterrupts = gInterrupts + 1;
  if (gCooperative != 0 && gInterrupts < 2) return;
  RemoveKeptFiles();
  _exit(128 + gStopSignal);
}

void InstallHandlers(struct sigaction* previous) {
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], &action, previous ? &previous[i] : nullptr);
  }
}

ProgressMeter::Display gDisplay = ProgressMeter::Display::kTerminal;

}  // namespace

ProgressMeter::ProgressMeter(std::string label, std::FILE* out)
    : label_(std::move(label)), out_(out) {}

ProgressMeter::~ProgressMeter() {
  Finish();
}

ProgressMeter ProgressMeter::ForTerminal(std::string label) {
  const bool shown =
      gDisplay == Display::kAlways || (gDisplay == Display::kTerminal && isatty(STDERR_FILENO));
  return ProgressMeter(std::move(label), shown ? stderr : nullptr);
}

void ProgressMeter::SetDisplay(Display display) {
  gDisplay = display;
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
  InstallHandlers(gPrevious);
  gCooperative = 1;
}

InterruptScope::~InterruptScope() {
  if (--gScopes > 0) return;
  gCooperative = 0;
  if (!gEndForGood) {
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
      sigaction(kStopSignals[i], &gPrevious[i], nullptr);
    }
  }
  gInterrupts = 0;
}

int InterruptScope::KeepForForcedExit(const std::string& path) {
  if (path.empty() || path.size() >= sizeof(gForcedExitPaths[0])) return -1;
  for (int slot = 0; slot < kForcedExitSlots; ++slot) {
    char* entry = gForcedExitPaths[slot];
    if (entry[0] != 0) continue;
    std::memcpy(entry + 1, path.c_str() + 1, path.size());
    entry[0] = path[0];
    return slot;
  }
  return -1;
}

void InterruptScope::ForgetForForcedExit(int slot) {
  if (slot >= 0 && slot < kForcedExitSlots) gForcedExitPaths[slot][0] = 0;
}

void EndCleanlyOnSignals() {
  gEndForGood = true;
  InstallHandlers(nullptr);
  // A reader that goes away (kelvane ... - | head) makes writes fail instead of ending
  // the process where it stands.
  signal(SIGPIPE, SIG_IGN);
}

int StopSignal() {
  return gStopSignal;
}

}  // namespace kelv::host
