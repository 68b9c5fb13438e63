// Background jobs: progress, cancelling, and the result handed back where the owner says.
#include "host/studio/background_job.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "host/progress_meter.h"

namespace kelv::host::studio {
namespace {

// Stands in for the window thread: finishing work waits here until the test runs it.
class Mailbox {
 public:
  // The lock lets the job's side post while the test waits in RunOne.
  void Post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
    ready_.notify_all();
  }
  // Blocks until something has been posted, so a job that never posts its end would hang the test
  // here.
  void RunOne() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition covers work posted before the wait began as well as wakeups without work.
    ready_.wait(lock, [this] { return !queue_.empty(); });
    auto work = std::move(queue_.front());
    queue_.pop_front();
    // The work runs without the lock, so it could call Post itself without a deadlock on mutex_.
    lock.unlock();
    work();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

// Filled by the finishing callback, which runs inside RunOne on the test's own thread, so it needs
// no lock.
struct Outcome {
  bool finished = false;
  bool ok = false;
  bool cancelled = false;
};

// The callbacks hold references, so job, mailbox and outcome must live until RunOne has run the
// finishing work.
void StartJob(BackgroundJob& job, Mailbox& mailbox, Outcome& outcome,
              std::function<Status(const std::function<bool(double)>&)> work) {
  job.Start(
      std::move(work), [&mailbox](std::function<void()> w) { mailbox.Post(std::move(w)); },
      [&job, &outcome](const Status& status, bool cancelled) {
        outcome = Outcome{true, status.ok, cancelled};
        job.Settle(status, cancelled);
      });
}

TEST(BackgroundJob, RunsOnItsThreadAndFinishesWhereItIsPosted) {
  Mailbox mailbox;
  Outcome outcome;
  BackgroundJob job(7, "apply");
  StartJob(job, mailbox, outcome, [](const std::function<bool(double)>& report) {
    report(0.25);
    report(0.5);
    return Status{};
  });
  // This holds even if the work is already over: Settle sits in the posted callback and waits for
  // RunOne.
  EXPECT_EQ(job.state(), BackgroundJob::State::kRunning);
  mailbox.RunOne();
  EXPECT_TRUE(outcome.finished && outcome.ok && !outcome.cancelled);
  EXPECT_EQ(job.state(), BackgroundJob::State::kDone);
  // The last report was 0.5; a successful end sets the progress to 1.
  EXPECT_EQ(job.progress(), 1.0);
  EXPECT_EQ(job.id(), 7);
  EXPECT_STREQ(JobStateName(job.state()), "done");
}

TEST(BackgroundJob, CancellingAnswersTheWorkFalseAndEndsCancelled) {
  Mailbox mailbox;
  Outcome outcome;
  BackgroundJob job(1, "transition");
  std::mutex mutex;
  std::condition_variable started;
  bool running = false;
  StartJob(job, mailbox, outcome, [&](const std::function<bool(double)>& report) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      running = true;
    }
    started.notify_all();
    // Works until told to stop, as a filter asks its progress between regions.
    double done = 0;
    while (report(done)) done = done < 0.9 ? done + 0.01 : done;
    return Status::Error("cancelled");
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Cancelling waits until the work has begun, so the test covers a running job and not one
    // stopped before its start.
    started.wait(lock, [&] { return running; });
  }
  job.Cancel();
  mailbox.RunOne();
  EXPECT_TRUE(outcome.finished && outcome.cancelled);
  EXPECT_EQ(job.state(), BackgroundJob::State::kCancelled);
  EXPECT_EQ(job.error(), "cancelled");
}

TEST(BackgroundJob, AFailureKeepsItsMessage) {
  Mailbox mailbox;
  Outcome outcome;
  BackgroundJob job(2, "save");
  StartJob(job, mailbox, outcome, [](const std::function<bool(double)>&) {
    return Status::Error("cannot write /nowhere/x.png");
  });
  mailbox.RunOne();
  EXPECT_EQ(job.state(), BackgroundJob::State::kFailed);
  EXPECT_EQ(job.error(), "cannot write /nowhere/x.png");
  // A failed job is not shown as complete.
  EXPECT_LT(job.progress(), 1.0);
}

TEST(BackgroundJob, AFileFiltersMeterPassesItsReportsOnAndCancels) {
  ProgressMeter meter;
  std::vector<float> heard;
  meter.SetListener([&heard](float fraction) {
    heard.push_back(fraction);
    return fraction < 0.5f;
  });
  EXPECT_EQ(meter.Report(0.25f), S_OK);
  EXPECT_EQ(meter.Report(0.5f), E_ABORT);
  // The listener is still asked after its first refusal, which is why heard holds three fractions.
  EXPECT_EQ(meter.Report(0.75f), E_ABORT);  // a cancelled meter stays cancelled
  EXPECT_EQ(heard, (std::vector<float>{0.25f, 0.5f, 0.75f}));
  EXPECT_TRUE(meter.cancelled());
}

}  // namespace
}  // namespace kelv::host::studio
