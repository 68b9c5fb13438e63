// Progress meters: what they answer, what they draw, and Ctrl-C as cancellation.
#include "host/progress_meter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/export_driver.h"
#include "host/fake_file_filters.h"
#include "support/run_command.h"

namespace kelv::host {
namespace {

// Feeds fractions to progress meters and checks that each report is answered with S_OK to go on or
// E_ABORT to stop. A stop comes from a preset report number or from SIGINT while an InterruptScope
// is alive. The interrupt request is shared between meters and ends with the scope, whereas a
// meter that has answered E_ABORT stays cancelled on its own.
TEST(ProgressMeter, AnswersAndCancels) {
  ProgressMeter meter;
  EXPECT_EQ(meter.Report(0.0f), S_OK);
  EXPECT_EQ(meter.Report(0.5f), S_OK);
  EXPECT_FLOAT_EQ(meter.last(), 0.5f);
  // The number counts from the meter's first report, not from this call: two were made above, so
  // 0.6 is the third and 0.7 the fourth.
  meter.CancelAtReport(4);
  EXPECT_EQ(meter.Report(0.6f), S_OK);
  EXPECT_EQ(meter.Report(0.7f), E_ABORT);
  EXPECT_TRUE(meter.cancelled());
  EXPECT_EQ(meter.Report(0.8f), E_ABORT) << "stays cancelled";
  EXPECT_EQ(meter.reports(), 5);
}

TEST(ProgressMeter, DrawsWholePercentsAndClearsTheLine) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    ProgressMeter meter("reading x", out);
    // 0.001 and 0.504 fall on percents already shown and draw nothing; 7.0 is held to 100, also
    // shown already, and -1.0 is held to 0, which is drawn again.
    for (float f : {0.0f, 0.001f, 0.5f, 0.504f, 1.0f, 7.0f, -1.0f}) meter.Report(f);
  }
  std::rewind(out);
  char buffer[512] = {};
  size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, out);
  std::fclose(out);
  const std::string text(buffer, n);
  // The meter's end at the inner brace writes the last part: 14 spaces over the 14 characters of
  // "reading x 100%".
  EXPECT_EQ(text, "\rreading x   0%\rreading x  50%\rreading x 100%\rreading x   0%\r" +
                      std::string(14, ' ') + "\r");
}

TEST(InterruptScope, CtrlCCancelsTheNextProgressAnswer) {
  InterruptScope scope;
  ProgressMeter meter;
  EXPECT_EQ(meter.Report(0.1f), S_OK);
  EXPECT_FALSE(ProgressMeter::InterruptRequested());
  ASSERT_EQ(raise(SIGINT), 0);  // handled: the process goes on
  EXPECT_TRUE(ProgressMeter::InterruptRequested());
  EXPECT_EQ(meter.Report(0.2f), E_ABORT);

  // A write cancelled this way leaves nothing.
  test::TempDir dir;
  test::FakeExportFilter filter;
  ProgressMeter writing;
  Status status = WriteDocument(&filter, "Fake Export", Document::SinglePicture(Image(3, 2)),
                                dir.file("out.raw"), &writing);
  EXPECT_EQ(status.message, "cancelled");
  EXPECT_NE(access(dir.file("out.raw").c_str(), F_OK), 0);
}

TEST(InterruptScope, EndingTheScopeForgetsTheInterruptButNotTheCancelledMeters) {
  ProgressMeter meter;
  {
    InterruptScope scope;
    raise(SIGINT);
    EXPECT_EQ(meter.Report(0.5f), E_ABORT);
  }
  EXPECT_FALSE(ProgressMeter::InterruptRequested());
  EXPECT_TRUE(meter.cancelled());
  ProgressMeter next;
  EXPECT_EQ(next.Report(0.5f), S_OK);
}

}  // namespace
}  // namespace kelv::host
