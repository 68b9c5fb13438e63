// The studio's window thread.
#include "host/studio/window_thread.h"

namespace kelv::host::studio {

// Runs queued functions one at a time, in posting order, on a single thread. The header declares
// thread_ last, so the lock, queue and flag exist before Loop starts.
WindowThread::WindowThread() : thread_([this] { Loop(); }) {}

WindowThread::~WindowThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void WindowThread::Post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void WindowThread::Loop() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Reached only when stopping; queued work is run first.
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Called without the lock, so work may itself call Post.
    work();
  }
}

}  // namespace kelv::host::studio
