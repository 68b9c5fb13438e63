// Every transition, with its page's settings and with others, gives the start frame at
// progress 0 and the end frame at progress 1, on a frame whose size is no multiple of
// anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/transitions/transition_driver.h"

namespace kelv::test {
namespace {

struct Case {
  const char* name;
  uint8_t xx;
  std::vector<SettingValue> settings;  // empty: the object's own
  // Dissolve and mosaic copy a block whose number is exactly 0 even at progress 0.
  bool startAtZero = true;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

SettingValue Int(int32_t v, int32_t lo, int32_t hi) {
  return IntegerRecord(v, lo, hi);
}
SettingValue Real(double v, double lo, double hi) {
  return RealRecord(v, lo, hi);
}

const Case kCases[] = {
    {"Fade", kFade, {}},
    {"SlideIn", kSlide, {}},
    {"SlideInAt100", kSlide, {Real(100, 0, 360), Int(1, 0, 1)}},
    {"SlideOutAt135", kSlide, {Real(135, 0, 360), Int(0, 0, 1)}},
    {"SlideOutAt270", kSlide, {Real(270, 0, 360), Int(0, 0, 1)}},
    {"WaveHorizontal", kWave, {}},
    {"WaveVertical",
     kWave,
     {Int(3, 1, 25), Int(1, 0, 1), Real(35.5, 1, 10000), Int(-40, -100, 100)}},
    {"Dissolve", kDissolve, {Int(5, 1, 4000), Int(4, 1, 4000)}, false},
    {"Mosaic", kMosaic, {}, false},
    {"Wipe", kWipe, {}},
    {"WipeAt200Soft", kWipe, {Real(200, 0, 359.9), Int(30, 0, 100)}},
    {"WipeAt90", kWipe, {Real(90, 0, 359.9), Int(0, 0, 100)}},
    {"WipeAt300Full", kWipe, {Real(300, 0, 359.9), Int(100, 0, 100)}},
    {"Slats", kSlats, {}},
    {"SlatsAt45", kSlats, {Int(7, 2, 100), Real(45, 0, 359.9), Int(20, 0, 100)}},
    {"SlatsAt120Sharp", kSlats, {Int(3, 2, 100), Real(120, 0, 359.9), Int(0, 0, 100)}},
    {"Clock", kClock, {}},
    {"ClockCounterClockwiseSoft", kClock, {Real(100, 0, 359.9), Int(25, 0, 100), Int(1, 0, 1)}},
};

class TransitionConformance : public testing::TestWithParam<Case> {};

TEST_P(TransitionConformance, StartAtZeroEndAtOne) {
  const Case& c = GetParam();
  TransitionObject transition(c.xx);
  ASSERT_TRUE(transition);
  if (!c.settings.empty()) {
    ASSERT_EQ(transition.Set(c.settings), S_OK);
  }
  const host::Image start = TestPicture(37, 23, 1);
  const host::Image end = TestPicture(37, 23, 2);
  if (c.startAtZero) {
    FrameSet frames(start, end);
    ASSERT_EQ(transition.Run(frames, 0.0f), S_OK);
    EXPECT_TRUE(SamePixels(frames.Read(frames.destination()), frames.Read(frames.start())))
        << "progress 0";
  }
  FrameSet frames(start, end);
  ASSERT_EQ(transition.Run(frames, 1.0f), S_OK);
  EXPECT_TRUE(SamePixels(frames.Read(frames.destination()), frames.Read(frames.end())))
      << "progress 1";
  // The source frames are left alone.
  EXPECT_TRUE(SamePixels(frames.Read(frames.start()), FrameSet(start, end).Read(1)));
}

TEST_P(TransitionConformance, FailingHostCallsAreReturned) {
  const Case& c = GetParam();
  TransitionObject transition(c.xx);
  ASSERT_TRUE(transition);
  if (!c.settings.empty()) {
    ASSERT_EQ(transition.Set(c.settings), S_OK);
  }
  FrameSet frames(TestPicture(9, 7, 1), TestPicture(9, 7, 2));
  // An end frame the host does not know: every transition reads or blends it.
  const HRESULT hr = transition->Apply(&frames.host(), 0.5f, 1.0f, 0, 0, 9, 7, frames.start(), 99,
                                       frames.destination());
  EXPECT_EQ(hr, E_INVALIDARG);
}

INSTANTIATE_TEST_SUITE_P(Family, TransitionConformance, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::test
