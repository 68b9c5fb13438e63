// The host document: compositing, validation, layer records, physical sizes.
#include "host/document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace kelv::host {
namespace {

TEST(CompositeOver, StraightAlphaSourceOver) {
  struct Case {
    Pixel64 bottom, top, expected;
  } cases[] = {
      {{100, 200, 300, 65535}, {1, 2, 3, 65535}, {1, 2, 3, 65535}},    // opaque top wins
      {{100, 200, 300, 65535}, {1, 2, 3, 0}, {100, 200, 300, 65535}},  // clear top changes nothing
      {{0, 0, 0, 0}, {10, 20, 30, 1000}, {10, 20, 30, 1000}},          // over nothing: the top
      {{0, 0, 0, 65535}, {65535, 65535, 65535, 32768}, {32768, 32768, 32768, 65535}},
      // Half over half: alpha 3/4, colour weighted 2:1 toward the top.
      {{0, 0, 0, 32768}, {60000, 30000, 0, 32768}, {40000, 20000, 0, 49152}},
  };
  for (const Case& c : cases) {
    Image bottom(1, 1, c.bottom);
    CompositeOver(bottom, Image(1, 1, c.top));
    const Pixel64& p = bottom.pixels[0];
    EXPECT_NEAR(p.blue, c.expected.blue, 2);
    EXPECT_NEAR(p.green, c.expected.green, 2);
    EXPECT_NEAR(p.red, c.expected.red, 2);
    EXPECT_NEAR(p.alpha, c.expected.alpha, 2);
  }
}

TEST(Document, CompositeStacksLayersBottomFirst) {
  Document d;
  d.width = 2;
  d.height = 1;
  d.layers.resize(3);
  Frame& f = d.AddFrame();
  f.layers[0] = Image(2, 1, Pixel64{1000, 1000, 1000, 65535});
  f.layers[1].at(0, 0) = Pixel64{2000, 2000, 2000, 65535};
  f.layers[2].at(0, 0) = Pixel64{3000, 3000, 3000, 65535};
  Image c = d.Composite(0);
  EXPECT_EQ(c.at(0, 0).red, 3000);
  EXPECT_EQ(c.at(1, 0).red, 1000);
  EXPECT_TRUE(d.Validate().ok);
  EXPECT_EQ(d.frameCount(), 1);
  EXPECT_EQ(d.flags & kDocumentSeveralFrames, 0);
  d.AddFrame();
  EXPECT_EQ(d.flags & kDocumentSeveralFrames, kDocumentSeveralFrames);
  EXPECT_EQ(d.documentClass, 2);
  // A document let go composites the same picture, taking its bottom layer over.
  const Pixel64* bottom = d.frames[0].layers[0].pixels.data();
  Image taken = std::move(d).Composite(0);
  ASSERT_EQ(taken.pixels.size(), c.pixels.size());
  EXPECT_EQ(std::memcmp(taken.pixels.data(), c.pixels.data(), c.pixels.size() * sizeof(Pixel64)),
            0);
  EXPECT_EQ(taken.pixels.data(), bottom);
}

TEST(Document, ValidateNamesWhatDisagrees) {
  Document d = Document::SinglePicture(Image(4, 3));
  EXPECT_TRUE(d.Validate().ok);
  d.frames[0].layers[0] = Image(4, 2);
  Status s = d.Validate();
  EXPECT_FALSE(s.ok);
  EXPECT_NE(s.message.find("frame 0 layer 0 is not 4 x 3"), std::string::npos) << s.message;
  d.frames[0].layers.push_back(Image(4, 3));
  EXPECT_NE(d.Validate().message.find("has 2 layers"), std::string::npos);
  EXPECT_FALSE(Document{}.Validate().ok);
}

TEST(LayerProperties, RecordRoundTripCutsTheNameAt39) {
  LayerProperties p;
  p.name = std::u16string(45, u'x');
  p.field80 = 7;
  p.field84 = -8;
  p.field88 = 9;
  p.field90 = 10;
  p.field94 = 11;
  p.field98 = -12;
  p.field100 = 13;
  LayerInfo info = ToLayerInfo(p);
  EXPECT_EQ(info.name[38], u'x');
  EXPECT_EQ(info.name[39], 0);
  LayerProperties back = FromLayerInfo(info);
  EXPECT_EQ(back.name, std::u16string(39, u'x'));
  back.name = p.name;
  EXPECT_EQ(back, p);
  // The defaults are those of filters that know no layers.
  LayerInfo defaults = ToLayerInfo(LayerProperties{});
  // Fields of the packed record are read by value (they are not all aligned).
  const int32_t v80 = defaults.value80, v84 = defaults.value84, v100 = defaults.value100;
  const int16_t v88 = defaults.value88;
  EXPECT_EQ(v80, 1);
  EXPECT_EQ(v84, 10);
  EXPECT_EQ(v88, -1);
  EXPECT_EQ(v100, 0);
}

TEST(PhysicalSize, NanometresFromDpi) {
  EXPECT_EQ(PhysicalSize(75, 75), 25400000);
  EXPECT_EQ(PhysicalSize(100, 0), 100LL * 25400000 / 75);  // no resolution: 75 dpi
  EXPECT_EQ(PhysicalSize(96, 96), 25400000);
  EXPECT_EQ(PhysicalSize(1, 72), 352777);
}

}  // namespace
}  // namespace kelv::host
