// The one thread that owns the studio's windows and plug-in pages. The headless window
// system ties a window to the thread that made it (input helpers, painting and message
// pumping must run there), while the web server answers on a pool of threads; every
// piece of work that touches a page or a document is handed to this thread and waited
// for.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace kelv::host::studio {

class WindowThread {
 public:
  WindowThread();
  ~WindowThread();  // finishes the queued work, then joins
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  // Runs work on the thread and waits for its result. Called on the thread itself, it
  // runs at once (work handed on from within work must not wait for itself).
  template <class Work>
  auto Run(Work work) -> std::invoke_result_t<Work> {
    using Result = std::invoke_result_t<Work>;
    if (std::this_thread::get_id() == thread_.get_id()) return work();
    std::packaged_task<Result()> task(std::move(work));
    std::future<Result> result = task.get_future();
    Post([&task] { task(); });
    return result.get();
  }
  // Queues work without waiting.
  void Post(std::function<void()> work);

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kelv::host::studio
