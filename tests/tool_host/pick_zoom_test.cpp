// The host's side of the eye dropper, the zoom tool and the fill: colours picked into the
// paint, alternate or replace colour, the zoom ZoomAt leaves and the site reports, and
// pixel reads in the canvas frame (row 0 the picture's bottom).
#include <gtest/gtest.h>

#include <vector>

#include "host/canvas_frame.h"
#include "host/drawing_host.h"

namespace kelv::host {
namespace {

TEST(PickColourTest, TargetsChooseTheHostColour) {
  Image image(2, 2);
  Selection selection(2, 2);
  DrawingHost host(image, selection);
  const Pixel64 c{1, 2, 3, 4};
  EXPECT_EQ(host.canvas().PickColour(&c, 0, 0), S_OK);
  EXPECT_EQ(host.canvas().colors().paint.red, 3);
  EXPECT_EQ(host.canvas().PickColour(&c, 1, 0x100000), S_OK);
  EXPECT_EQ(host.canvas().colors().alternate.alpha, 4);
  EXPECT_EQ(host.canvas().PickColour(&c, 2, 0x200000), S_OK);
  EXPECT_EQ(host.canvas().colors().replace.blue, 1);
  EXPECT_EQ(host.canvas().PickColour(&c, 3, 0), E_INVALIDARG);
  EXPECT_EQ(host.canvas().PickColour(nullptr, 0, 0), E_POINTER);
}

TEST(ZoomAtTest, TheSiteReportsTheZoomZoomAtLeaves) {
  Image image(2, 2);
  Selection selection(2, 2);
  DrawingHost host(image, selection);
  const int32_t point[2] = {1, 1};
  auto reported = [&] {
    double zoom = 0;
    EXPECT_EQ(host.site().GetZoom(&zoom, 0), S_OK);
    return zoom;
  };
  EXPECT_EQ(reported(), 1.0);
  EXPECT_EQ(host.canvas().ZoomAt(point, 0, 0), S_OK);
  EXPECT_EQ(reported(), 2.0);
  EXPECT_EQ(host.canvas().ZoomAt(point, 1, 0), S_OK);
  EXPECT_EQ(host.canvas().ZoomAt(point, 1, 0), S_OK);
  EXPECT_EQ(reported(), 0.5);
  for (int i = 0; i < 20; ++i) host.canvas().ZoomAt(point, 0, 0);
  EXPECT_EQ(reported(), 32.0);  // held to 1/32 .. 32
  for (int i = 0; i < 20; ++i) host.canvas().ZoomAt(point, 1, 0);
  EXPECT_EQ(reported(), 1.0 / 32.0);
  EXPECT_EQ(host.canvas().ZoomAt(point, 2, 0), S_OK);
  EXPECT_EQ(reported(), 1.0);
  EXPECT_EQ(host.canvas().ZoomAt(point, 7, 0), E_INVALIDARG);
  EXPECT_EQ(host.canvas().zoomRequests().size(), 44u);
}

TEST(FillReadsTest, CanvasRowZeroIsThePicturesBottom) {
  Image image(3, 2, Pixel64{0, 0, 0, 65535});
  image.at(2, 1) = Pixel64{9, 9, 9, 65535};  // picture row 1: the bottom row
  Selection selection(3, 2);
  DrawingHost host(image, selection);
  Pixel64 window[4] = {};
  PixelRequest request{1, 0, 3, 2, kPixelFormat64, window};
  ASSERT_EQ(host.canvas().GetPixels(&request), S_OK);
  EXPECT_EQ(window[1].red, 9);  // canvas (2, 0)
  EXPECT_EQ(window[3].red, 0);
}

TEST(PaintRegionTest, SelectionModeTakesTheMaskIntoTheSelection) {
  Image image(4, 3, Pixel64{65535, 65535, 65535, 65535});
  Selection selection(4, 3);
  DrawingHost host(image, selection);
  std::vector<Pixel64> mask(4, Pixel64{0, 0, 0, 0});
  mask[1].alpha = 65535;  // canvas (2, 0): the picture's bottom row
  FilterRegion region{1, 0, 3, 2, kPixelFormat64, mask.data(), 1, 0, 3, 2, 1.0, 1002};
  host.SetMode(DrawMode::kSelect);
  ASSERT_EQ(host.canvas().CompositeRegion(&region), S_OK);
  EXPECT_EQ(selection.at(2, FlipRow(0, 3)), 255);
  EXPECT_EQ(selection.at(1, FlipRow(0, 3)), 0);
  EXPECT_EQ(image.at(2, 2).red, 65535);  // nothing painted
  host.SetMode(DrawMode::kDraw);
  ASSERT_EQ(host.canvas().CompositeRegion(&region), S_OK);
  EXPECT_EQ(image.at(2, 2).red, 0);  // painted in the paint colour, black
  EXPECT_EQ(image.at(1, 2).red, 65535);
}

}  // namespace
}  // namespace kelv::host
