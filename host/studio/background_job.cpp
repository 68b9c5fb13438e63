// The studio's background jobs.
#include "host/studio/background_job.h"

namespace kelv::host::studio {

// Runs one piece of work on its own thread and hands the outcome back through post. Owner and
// worker share atomics for progress and cancelling. The state stays running after the work has
// returned, until Settle is called.
BackgroundJob::BackgroundJob(int id, std::string kind) : id_(id), kind_(std::move(kind)) {}

BackgroundJob::~BackgroundJob() {
  cancel_ = true;
  // The worker uses this object through report, so it must end first. Work that ignores report's
  // false answer keeps the destructor waiting.
  if (thread_.joinable()) thread_.join();
}

void BackgroundJob::Start(std::function<Status(const std::function<bool(double)>&)> work,
                          std::function<void(std::function<void()>)> post,
                          std::function<void(const Status&, bool cancelled)> finish) {
  // Start may be called once: assigning to a thread that is still joinable ends the program.
  thread_ = std::thread(
      [this, work = std::move(work), post = std::move(post), finish = std::move(finish)] {
        auto report = [this](double fraction) {
          progress_ = fraction;
          return !cancel_.load();
        };
        Status status = work(report);
        const bool cancelled = cancel_.load();
        post([finish, status, cancelled] { finish(status, cancelled); });
      });
}

std::string BackgroundJob::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void BackgroundJob::Settle(const Status& status, bool cancelled) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = status.ok ? std::string() : status.message;
  }
  if (status.ok) progress_ = 1.0;
  // Cancelling outranks the status. The state is stored last, so whoever sees the job over also
  // finds its final error and progress.
  state_ = cancelled ? State::kCancelled : (status.ok ? State::kDone : State::kFailed);
}

const char* JobStateName(BackgroundJob::State state) {
  switch (state) {
    case BackgroundJob::State::kRunning:
      return "running";
    case BackgroundJob::State::kDone:
      return "done";
    case BackgroundJob::State::kFailed:
      return "failed";
    case BackgroundJob::State::kCancelled:
      return "cancelled";
  }
  return "unknown";
}

}  // namespace kelv::host::studio
