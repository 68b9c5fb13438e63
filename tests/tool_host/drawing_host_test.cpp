// The drawing host with a stand-in brush and line tool: the canvas frame, gestures as a
// host sends them, previews, commits and undo, strokes, fills and selections.
#include "host/drawing_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/canvas_frame.h"
#include "tests/tool_host/fakes.h"

namespace kelv::host::toolhost {
namespace {

constexpr Pixel64 kWhite{65535, 65535, 65535, 65535};
constexpr Pixel64 kBlack{0, 0, 0, 65535};

bool Same(const Pixel64& a, const Pixel64& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
bool SameImage(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(Pixel64)) == 0;
}

std::vector<GestureEvent> Gesture(const std::string& text) {
  std::vector<GestureEvent> events;
  std::string error;
  EXPECT_TRUE(ParseGesture(text, events, error)) << error;
  return events;
}

// A white picture with a black brush and the stand-ins in place.
struct Scene {
  explicit Scene(int32_t width = 12, int32_t height = 8)
      : image(width, height, kWhite), selection(width, height), host(image, selection) {
    host.SetBrush(&brush);
    host.SetTool(&tool);
  }
  Image image;
  Selection selection;
  DrawingHost host;
  FakeBrush brush;
  FakeLineTool tool;
};

TEST(CanvasFrameTest, PictureRowsAndCanvasRowsMeetAtTheHost) {
  EXPECT_EQ(FlipRow(0, 8), 7);  // the picture's top row is canvas y = height - 1
  EXPECT_EQ(FlipRow(7, 8), 0);
  EXPECT_EQ(FlipRow(-1, 8), 8);
  EXPECT_TRUE(SameRect(FlipRect(RECT{1, 0, 4, 3}, 8), RECT{1, 5, 4, 8}));
  EXPECT_TRUE(SameRect(FlipRect(FlipRect(RECT{-3, -2, 9, 11}, 8), 8), RECT{-3, -2, 9, 11}));
  EXPECT_TRUE(SameRect(FlipRect(RECT{0, 0, 0, 0}, 8), RECT{0, 0, 0, 0}));
  EXPECT_EQ(PixelCentre(0), 8192);
  EXPECT_EQ(PixelCentre(-1), -8192);

  // A gesture in picture coordinates reaches the tool in the canvas frame, and the
  // site maps the tool's points back for the status texts.
  Scene scene(12, 8);
  ASSERT_EQ(RunGesture(&scene.tool, scene.host, Gesture("down 2,0; move 5,7; up 5,7"), nullptr),
            S_OK);
  ASSERT_EQ(scene.tool.points.size(), 3u);
  EXPECT_EQ(scene.tool.points[0], (std::pair<int32_t, int32_t>{2, 7}));
  EXPECT_EQ(scene.tool.points[1], (std::pair<int32_t, int32_t>{5, 0}));
  int32_t in[2] = {5, 0}, out[2] = {-1, -1};
  ASSERT_EQ(scene.host.site().MapPoint(out, in), S_OK);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 7);
  // The line drawn lands where the picture coordinates said: its ends are painted.
  EXPECT_TRUE(Same(scene.image.at(2, 0), kBlack));
  EXPECT_TRUE(Same(scene.image.at(5, 7), kBlack));
  EXPECT_TRUE(Same(scene.image.at(2, 7), kWhite));
}

TEST(ToolSiteTest, PreviewsOfOneOperationAddUpAndReplaceThePrevious) {
  Image image(10, 10, kWhite);
  CanvasServices services;
  ToolSite site(image, services);
  int32_t a = 0, b = 0;
  services.CreatePath(&a);
  services.CreatePath(&b);
  const int32_t p[2] = {0, 0}, q[2] = {16384, 0}, r[2] = {16384, 16384};
  services.AddLine(&a, p, q);
  services.AddLine(&b, q, r);
  services.AddLine(&b, r, p);

  EXPECT_FALSE(site.previewShown());
  site.BeginOperation();
  ASSERT_EQ(site.ShowPreview(&a), S_OK);
  ASSERT_EQ(site.ShowPreview(&b), S_OK);
  EXPECT_TRUE(site.previewShown());
  EXPECT_EQ(site.preview().size(), 3u);  // both calls of the operation
  // The segments were copied: the tool may destroy its paths.
  services.DestroyPath(&a);
  EXPECT_EQ(site.preview().size(), 3u);
  site.BeginOperation();
  ASSERT_EQ(site.ShowPreview(&b), S_OK);
  EXPECT_EQ(site.preview().size(), 2u);  // the next operation's preview replaces it
  ASSERT_EQ(site.HidePreview(), S_OK);
  EXPECT_FALSE(site.previewShown());
  EXPECT_TRUE(site.preview().empty());
  site.BeginOperation();
  int32_t unknown = 999;
  EXPECT_EQ(site.ShowPreview(&unknown), E_INVALIDARG);
  EXPECT_EQ(site.ShowPreview(nullptr), E_POINTER);

  // A cancelled gesture drops the preview.
  ASSERT_EQ(site.ShowPreview(&b), S_OK);
  site.CancelGesture();
  EXPECT_FALSE(site.previewShown());
}

TEST(ToolSiteTest, ZoomStateAndPlaceholders) {
  Image image(4, 4);
  CanvasServices services;
  ToolSite site(image, services);
  double zoom = 0;
  ASSERT_EQ(site.GetZoom(&zoom, 0), S_OK);
  EXPECT_EQ(zoom, 1.0);
  site.SetZoom(2.5);
  ASSERT_EQ(site.GetZoom(&zoom, 0), S_OK);
  EXPECT_EQ(zoom, 2.5);
  EXPECT_EQ(site.GetZoom(nullptr, 0), E_POINTER);
  int32_t state = 0;
  ASSERT_EQ(site.GetSiteState(&state), S_OK);
  EXPECT_EQ(state, 1);
  ASSERT_EQ(site.SetSiteState(0), S_OK);
  ASSERT_EQ(site.GetSiteState(&state), S_OK);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(site.ToolSiteReserved3(), E_NOTIMPL);
  RECT r{0, 0, 1, 1};
  EXPECT_EQ(site.Commit(&r), E_FAIL);  // nothing was opened
}

TEST(DrawingHostTest, ACommitKeepsTheOldPixelsOfItsRectangleForUndo) {
  Scene scene;
  const Image before = scene.image;
  std::vector<GestureStep> steps;
  ASSERT_EQ(RunGesture(&scene.tool, scene.host, Gesture("down 1,1; move 4,2; up 9,6"), &steps),
            S_OK);
  // The fake brush dabs both ends: picture (1, 1) and (9, 6), canvas rows 6 and 1.
  EXPECT_TRUE(SameRect(scene.tool.committed, RECT{1, 1, 10, 7}));
  ASSERT_EQ(scene.host.site().undoSteps().size(), 1u);
  const ToolSite::UndoStep& step = scene.host.site().undoSteps()[0];
  EXPECT_TRUE(SameRect(step.rect, RECT{1, 1, 10, 7}));
  EXPECT_EQ(step.before.width, 9);
  EXPECT_EQ(step.before.height, 6);
  EXPECT_TRUE(Same(scene.image.at(1, 1), kBlack));
  EXPECT_TRUE(Same(scene.image.at(9, 6), kBlack));
  EXPECT_FALSE(scene.host.site().prepared());
  EXPECT_FALSE(scene.host.site().previewShown());  // hidden before the commit
  EXPECT_EQ(scene.brush.begun, 1);
  EXPECT_EQ(scene.brush.ended, 1);

  ASSERT_TRUE(scene.host.site().Undo());
  EXPECT_TRUE(SameImage(scene.image, before));
  EXPECT_FALSE(scene.host.site().Undo());

  // The status texts each step left, in order.
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].event, "down 1,1");
  EXPECT_EQ(steps[0].prompt, "pressed");
  EXPECT_EQ(steps[1].event, "move 4,2");
  EXPECT_EQ(steps[1].info, "4,2");  // MapPoint gives picture coordinates back
  EXPECT_EQ(steps[2].event, "up 9,6");
  EXPECT_EQ(steps[2].prompt, "released");
}

TEST(DrawingHostTest, WhatATooldrewWhileDraggingIsRedrawnOnceAtTheCommit) {
  Scene scene;
  scene.tool.live = true;
  CanvasColors colors;
  colors.paint = Pixel64{0, 0, 0, 32768};  // half-transparent: painting twice would show
  scene.host.canvas().SetColors(colors);
  ASSERT_EQ(RunGesture(&scene.tool, scene.host, Gesture("down 2,2; move 6,2; up 6,2"), nullptr),
            S_OK);
  Image once(12, 8, kWhite);
  Pixel64 painted = PaintOver(kWhite, colors.paint, 32768, 65535 - 32768);
  EXPECT_TRUE(Same(scene.image.at(6, 2), painted));
  EXPECT_TRUE(Same(scene.image.at(2, 2), painted));
  ASSERT_TRUE(scene.host.site().Undo());
  EXPECT_TRUE(SameImage(scene.image, once));
}

TEST(DrawingHostTest, TwoCommitsInOneGestureKeepBoth) {
  Scene scene;
  ToolSite& site = scene.host.site();
  site.BeginGesture();
  RECT changed{};
  scene.tool.start[0] = scene.tool.end[0] = FakeLineTool::Fixed(1);
  scene.tool.start[1] = scene.tool.end[1] = FakeLineTool::Fixed(1);
  ASSERT_EQ(site.PrepareCommit(), S_OK);
  ASSERT_EQ(scene.host.canvas().RenderTool(&changed), S_OK);
  ASSERT_EQ(site.Commit(&changed), S_OK);
  scene.tool.start[0] = scene.tool.end[0] = FakeLineTool::Fixed(5);
  ASSERT_EQ(site.PrepareCommit(), S_OK);
  ASSERT_EQ(scene.host.canvas().RenderTool(&changed), S_OK);
  ASSERT_EQ(site.Commit(&changed), S_OK);
  site.EndGesture();
  // Canvas row 1 is picture row 6.
  EXPECT_TRUE(Same(scene.image.at(1, 6), kBlack));
  EXPECT_TRUE(Same(scene.image.at(5, 6), kBlack));
  ASSERT_EQ(site.undoSteps().size(), 2u);
  ASSERT_TRUE(site.Undo());
  EXPECT_TRUE(Same(scene.image.at(1, 6), kBlack));
  EXPECT_TRUE(Same(scene.image.at(5, 6), kWhite));
}

TEST(DrawingHostTest, ACancelledGestureCommitsNothingAndTakesBackTheLiveDrawing) {
  Scene scene;
  scene.tool.live = true;
  const Image before = scene.image;
  ASSERT_EQ(RunGesture(&scene.tool, scene.host, Gesture("down 2,2; move 6,5; cancel"), nullptr),
            S_OK);
  EXPECT_TRUE(SameImage(scene.image, before));
  EXPECT_TRUE(scene.host.site().undoSteps().empty());
  EXPECT_FALSE(scene.host.site().previewShown());
  ASSERT_EQ(scene.tool.points.size(), 3u);
  EXPECT_EQ(scene.tool.points[2], (std::pair<int32_t, int32_t>{6, 2}));  // at the last point
}

TEST(DrawingHostTest, GesturesMayLeaveThePicture) {
  Scene scene(12, 8);
  ASSERT_EQ(
      RunGesture(&scene.tool, scene.host,
                 Gesture("down 3,3; move -40,100; move 5000,-7000; up -2147483648,2147483647"),
                 nullptr),
      S_OK);
  // Points far out arrive held to the range fixed point can carry (the up's point
  // twice: the mouse moves there before its button goes up).
  ASSERT_EQ(scene.tool.points.size(), 5u);
  EXPECT_EQ(scene.tool.points[2], (std::pair<int32_t, int32_t>{5000, 7007}));
  EXPECT_EQ(scene.tool.points[3], (std::pair<int32_t, int32_t>{kMinToolPixel, kMinToolPixel}));
  EXPECT_EQ(scene.tool.points[4], (std::pair<int32_t, int32_t>{kMinToolPixel, kMinToolPixel}));
  // Only the dab inside is painted, and the commit and undo keep to the bitmap.
  EXPECT_TRUE(Same(scene.image.at(3, 3), kBlack));
  ASSERT_EQ(scene.host.site().undoSteps().size(), 1u);
  const RECT kept = scene.host.site().undoSteps()[0].rect;
  EXPECT_TRUE(SameRect(kept, RECT{3, 4, 4, 5}))
      << kept.left << "," << kept.top << "," << kept.right << "," << kept.bottom;
  ASSERT_TRUE(scene.host.site().Undo());
  EXPECT_TRUE(SameImage(scene.image, Image(12, 8, kWhite)));
}

TEST(DrawingHostTest, TheToolHearsTheMouseAsAWindowSystemSendsIt) {
  struct Case {
    const char* gesture;
    const char* events;  // what the tool was called with, in order
  };
  const Case cases[] = {
      // Hovering before the button goes down only asks for the cursor.
      {"move 1,1; move 2,2; down 3,3; up 3,3", "ccdu"},
      // A button-up away from the last point comes after a move there.
      {"down 3,3; up 6,5", "dmu"},
      {"down 3,3; move 6,5; up 6,5", "dmu"},
      {"down 3,3; move 6,5; up 7,5", "dmmu"},
      // A cancel where the mouse is, or where it went.
      {"down 3,3; move 6,5; cancel", "dmu"},
      {"down 3,3; up 4,4 cancel", "dmu"},
  };
  for (const Case& c : cases) {
    Scene scene;
    EXPECT_EQ(RunGesture(&scene.tool, scene.host, Gesture(c.gesture), nullptr), S_OK) << c.gesture;
    EXPECT_EQ(scene.tool.events, c.events) << c.gesture;
  }
}

TEST(DrawingHostTest, PathModeKeepsOnlyWhatTheCommitStrokes) {
  // A tool that strokes each segment live while dragging strokes the whole object again
  // at the commit: the live pieces were a preview and are not kept, and a cancelled
  // gesture keeps nothing.
  Scene scene;
  scene.tool.live = true;
  scene.host.SetMode(DrawMode::kPath);
  ASSERT_EQ(
      RunGesture(&scene.tool, scene.host, Gesture("down 1,1; move 4,2; move 8,6; up 8,6"), nullptr),
      S_OK);
  ASSERT_EQ(scene.host.paths().size(), 1u);
  ASSERT_EQ(scene.host.paths()[0].segments.size(), 1u);
  EXPECT_EQ(scene.host.paths()[0].segments[0].p0[0], FakeLineTool::Fixed(1));
  EXPECT_EQ(scene.host.paths()[0].segments[0].p1[0], FakeLineTool::Fixed(8));
  ASSERT_EQ(RunGesture(&scene.tool, scene.host, Gesture("down 2,2; move 5,5; cancel"), nullptr),
            S_OK);
  EXPECT_EQ(scene.host.paths().size(), 1u);
}

TEST(DrawingHostTest, AZeroLengthStrokeIsOneDab) {
  Scene scene;
  ASSERT_EQ(RunGesture(&scene.tool, scene.host, Gesture("down 4,4; up 4,4"), nullptr), S_OK);
  EXPECT_EQ(scene.brush.strokes, 1);
  EXPECT_EQ(scene.brush.segments, 1);
  int painted = 0;
  for (const Pixel64& p : scene.image.pixels) painted += Same(p, kBlack);
  EXPECT_EQ(painted, 1);
  EXPECT_TRUE(SameRect(scene.tool.committed, RECT{4, 3, 5, 4}));
  // Filled, the same click encloses nothing and changes nothing.
  Scene filled;
  filled.tool.kind = 1;
  ASSERT_EQ(RunGesture(&filled.tool, filled.host, Gesture("down 4,4; up 4,4"), nullptr), S_OK);
  EXPECT_TRUE(SameImage(filled.image, Image(12, 8, kWhite)));
  EXPECT_EQ(filled.brush.strokes, 0);
}

// A closed path handed to StrokePath the way a shape tool does.
int32_t Polygon(CanvasServices& services, const std::vector<std::pair<double, double>>& points) {
  int32_t path = 0;
  services.CreatePath(&path);
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& a = points[i];
    const auto& b = points[(i + 1) % points.size()];
    const int32_t p0[2] = {static_cast<int32_t>(a.first * 16384),
                           static_cast<int32_t>(a.second * 16384)};
    const int32_t p1[2] = {static_cast<int32_t>(b.first * 16384),
                           static_cast<int32_t>(b.second * 16384)};
    services.AddLine(&path, p0, p1);
  }
  return path;
}

TEST(DrawingHostTest, ClosedOutlinesAreFilledWithAntialiasing) {
  Scene scene(10, 10);
  CanvasServices& services = scene.host.canvas().services();
  // Canvas square (2, 2.5)-(6, 6): picture rows 4 to 7, the bottom row half covered.
  int32_t path = Polygon(services, {{2, 2.5}, {6, 2.5}, {6, 6}, {2, 6}});
  ASSERT_EQ(scene.host.canvas().StrokePath(&path, 1, 0), S_OK);
  EXPECT_TRUE(Same(scene.image.at(3, 5), kBlack));
  const Pixel64 half = scene.image.at(3, 7);  // canvas row 2, half covered
  EXPECT_NEAR(half.red, 32768, 2);
  EXPECT_EQ(half.alpha, 65535);
  EXPECT_TRUE(Same(scene.image.at(3, 8), kWhite));
  EXPECT_TRUE(Same(scene.image.at(6, 5), kWhite));
  EXPECT_EQ(scene.brush.strokes, 0);
  EXPECT_TRUE(SameRect(scene.host.canvas().changed(), RECT{2, 2, 6, 6}));

  // Without anti-aliasing a pixel is painted when half of it or more is covered.
  Scene hard(10, 10);
  hard.host.canvas().SetAntialias(false);
  int32_t second = Polygon(hard.host.canvas().services(), {{2, 2.6}, {6, 2.6}, {6, 6}, {2, 6}});
  ASSERT_EQ(hard.host.canvas().StrokePath(&second, 1, 0), S_OK);
  EXPECT_TRUE(Same(hard.image.at(3, 7), kWhite));  // 0.4 covered
  EXPECT_TRUE(Same(hard.image.at(3, 6), kBlack));

  // As an outline it goes to the brush, closed.
  Scene outline(10, 10);
  outline.host.SetOutline(true);
  int32_t third = Polygon(outline.host.canvas().services(), {{2, 2}, {6, 2}, {6, 6}});
  ASSERT_EQ(outline.host.canvas().StrokePath(&third, 1, 0), S_OK);
  EXPECT_EQ(outline.brush.segments, 3);
}

TEST(DrawingHostTest, SelectionModeMakesTheAreaASelection) {
  Scene scene(10, 10);
  scene.host.SetMode(DrawMode::kSelect);
  CanvasServices& services = scene.host.canvas().services();
  // An open freehand line is closed into a lasso.
  int32_t path = 0;
  services.CreatePath(&path);
  const int32_t a[2] = {1 * 16384, 1 * 16384}, b[2] = {5 * 16384, 1 * 16384},
                c[2] = {5 * 16384, 4 * 16384}, d[2] = {1 * 16384, 4 * 16384};
  services.AddLine(&path, a, b);
  services.AddLine(&path, b, c);
  services.AddLine(&path, c, d);
  ASSERT_EQ(scene.host.canvas().StrokePath(&path, 2, 0), S_OK);
  // Canvas rows 1 to 3 are picture rows 6 to 8.
  EXPECT_EQ(scene.selection.at(1, 6), 255);
  EXPECT_EQ(scene.selection.at(4, 8), 255);
  EXPECT_EQ(scene.selection.at(4, 5), 0);
  EXPECT_EQ(scene.selection.at(5, 7), 0);
  EXPECT_TRUE(SameImage(scene.image, Image(10, 10, kWhite)));
  EXPECT_EQ(scene.brush.strokes, 0);
}

TEST(DrawingHostTest, PathModeKeepsThePaths) {
  Scene scene;
  scene.host.SetMode(DrawMode::kPath);
  ASSERT_EQ(RunGesture(&scene.tool, scene.host, Gesture("down 1,1; up 3,4"), nullptr), S_OK);
  ASSERT_EQ(scene.host.paths().size(), 1u);
  EXPECT_EQ(scene.host.paths()[0].kind, 0);
  ASSERT_EQ(scene.host.paths()[0].segments.size(), 1u);
  EXPECT_EQ(scene.host.paths()[0].segments[0].p1[1], FakeLineTool::Fixed(8 - 1 - 4));
  EXPECT_TRUE(SameImage(scene.image, Image(12, 8, kWhite)));
}

TEST(DrawingHostTest, StrokePathRefusals) {
  Scene scene;
  int32_t unknown = 4242;
  EXPECT_EQ(scene.host.canvas().StrokePath(&unknown, 0, 0), E_INVALIDARG);
  EXPECT_EQ(scene.host.canvas().StrokePath(nullptr, 0, 0), E_POINTER);
  int32_t path = 0;
  scene.host.canvas().services().CreatePath(&path);
  EXPECT_EQ(scene.host.canvas().StrokePath(&path, 3, 0), E_INVALIDARG);
  scene.host.SetBrush(nullptr);
  EXPECT_EQ(scene.host.canvas().StrokePath(&path, 0, 0), E_FAIL);
  scene.host.SetTool(nullptr);
  RECT r{};
  EXPECT_EQ(scene.host.canvas().RenderTool(&r), E_NOTIMPL);
}

TEST(DrawingHostTest, ThousandsOfSegmentsStrokeAndFill) {
  Scene scene(200, 200);
  CanvasServices& services = scene.host.canvas().services();
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 5000; ++i) {
    const double t = 2 * M_PI * i / 5000;
    points.push_back({100 + 90 * std::cos(t), 100 + 90 * std::sin(7 * t) * std::cos(t)});
  }
  int32_t path = Polygon(services, points);
  ASSERT_EQ(scene.host.canvas().StrokePath(&path, 1, 0), S_OK);
  ASSERT_EQ(scene.host.canvas().StrokePath(&path, 2, 0), S_OK);
  EXPECT_EQ(scene.brush.segments, 5000);
}

TEST(GestureTest, ParsingTheGestureText) {
  std::vector<GestureEvent> events;
  std::string error;
  ASSERT_TRUE(
      ParseGesture(" move 1,1 ; down 3,-4 shift ctrl; move 5,6 alt; up 7,8 ", events, error))
      << error;
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, GestureEvent::Kind::kMove);
  EXPECT_EQ(events[1].kind, GestureEvent::Kind::kDown);
  EXPECT_EQ(events[1].y, -4);
  EXPECT_EQ(events[1].flags, kKeyShift | kKeyCtrl);
  EXPECT_EQ(events[2].flags, kKeyAlt);
  EXPECT_EQ(events[3].kind, GestureEvent::Kind::kUp);
  ASSERT_TRUE(ParseGesture("down 1,2; up 3,4 cancel", events, error)) << error;
  EXPECT_EQ(events[1].flags, kCancelGesture);

  const char* wrong[] = {"",
                         "down 1,2",
                         "up 1,2",
                         "down 1,2; down 3,4; up 5,6",
                         "down 1,2; up 3,4; move 5,6",
                         "down 1;2; up 3,4",
                         "down 1,2 meta; up 3,4",
                         "down 1,2; hop 3,4; up 5,6",
                         "down 1,99999999999; up 3,4",
                         "down 1,2 cancel; up 3,4"};
  for (const char* text : wrong) {
    error.clear();
    EXPECT_FALSE(ParseGesture(text, events, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
}  // namespace kelv::host::toolhost
