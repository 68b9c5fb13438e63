// Long work of a studio session (reading and writing files, filters over a picture,
// transitions, selection modifiers) on a thread of its own, so that the page is never
// kept waiting: the page asks for its progress and may cancel it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "host/plugin_catalog.h"

namespace kelv::host::studio {

class BackgroundJob {
 public:
  enum class State { kRunning, kDone, kFailed, kCancelled };

  // work runs on the job's thread; it reports progress 0..1 through the callback, which
  // answers false once the job is cancelled. finish runs afterwards, with work's status,
  // wherever the owner wants it (the window thread); the job is then over.
  BackgroundJob(int id, std::string kind);
  ~BackgroundJob();  // cancels and waits
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  void Start(std::function<Status(const std::function<bool(double)>&)> work,
             std::function<void(std::function<void()>)> post,
             std::function<void(const Status&, bool cancelled)> finish);

  int id() const { return id_; }
  const std::string& kind() const { return kind_; }
  double progress() const { return progress_.load(); }
  void Cancel() { cancel_ = true; }
  bool cancelRequested() const { return cancel_.load(); }
  State state() const { return state_.load(); }
  bool running() const { return state() == State::kRunning; }
  std::string error() const;
  // Marks the job over (called from finish's side once the result is taken in).
  void Settle(const Status& status, bool cancelled);

 private:
  int id_;
  std::string kind_;
  std::atomic<double> progress_{0.0};
  std::atomic<bool> cancel_{false};
  std::atomic<State> state_{State::kRunning};
  mutable std::mutex mutex_;
  std::string error_;
  std::thread thread_;
};

const char* JobStateName(BackgroundJob::State state);

}  // namespace kelv::host::studio
