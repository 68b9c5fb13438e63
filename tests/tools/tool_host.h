// A small host for brushes and tools: a canvas whose services keep paths as lists of
// segments and the two status texts, that records every dab handed to CompositeMask and
// every StrokePath, and whose RenderTool calls the attached tool's Draw; and a tool site
// that records previews, commits and the site value.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/services_layout.h"
#include "server/host_interfaces.h"
#include "server/plugin_interfaces.h"

namespace kelv::test {

// Plays the drawing program for a brush or tool under test: calls are answered from plain fields
// that a test can set, and what was passed in is kept for later checks. Paths are integer handles
// into the maps of FakeServices, which ToolCanvas owns and FakeToolSite may point to, so all three
// see the same path. ToolCanvas and FakeToolSite can also write into one shared log, which shows
// the order of calls across both. A canvas or site operation that tools are not expected to use
// fails the running test.
struct Segment {
  int32_t x0, y0, x1, y1;
  bool operator==(const Segment&) const = default;
};
// Lets a failed comparison print the coordinates of a segment.
inline std::ostream& operator<<(std::ostream& out, const Segment& s) {
  return out << "(" << s.x0 << "," << s.y0 << ")-(" << s.x1 << "," << s.y1 << ")";
}

// Keeps straight lines and cubics apart: GetSegment, GetSegmentCount and StrokePath see only the
// lines, while the cubics can be read from curves alone.
class FakeServices final : public ICanvasServices {
 public:
  std::map<int32_t, std::vector<Segment>> paths;
  // Handles start at 1 and are not reused, so a variable still holding 0 does not name a created
  // path.
  int32_t nextPath = 1;
  // A test can compare the two counters to find paths that were not released. DestroyPath counts
  // each call, even one for an unknown handle.
  int created = 0;
  int destroyed = 0;
  // The start value differs from an empty string, so a test can tell a text that was cleared from
  // one that was not set at all.
  std::string prompt = "<unset>";
  std::string info = "<unset>";
  // Every text in the order it was set; prompt and info hold only the last.
  std::vector<std::string> prompts;
  std::vector<std::string> infos;
  std::string selectionHint = "hint";
  // GetSegmentCount's answer; negative: answer with the path's own count.
  int32_t reportedCount = -1;
  // Cubic segments per path, and the order of lines ('L') and cubics ('C').
  struct Curve {
    int32_t p[4][2];
  };
  // DestroyPath leaves curves and order in place, so a test can still examine them after the tool
  // has released its path.
  std::map<int32_t, std::vector<Curve>> curves;
  std::map<int32_t, std::string> order;
  std::string pickHint = "pick";
  std::string zoomHint = "zoom";

  HRESULT STDMETHODCALLTYPE ServicesReserved0() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ConvertColor(Pixel64*, const uint16_t[4]) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreatePath(int32_t* path) override {
    *path = nextPath++;
    // The lookup inserts an empty list. Without it AddLine and AddBezier would reject the new
    // handle as unknown.
    paths[*path];
    ++created;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DestroyPath(int32_t* path) override {
    paths.erase(*path);
    ++destroyed;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ServicesReserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddLine(int32_t* path, const int32_t p0[2],
                                    const int32_t p1[2]) override {
    auto it = paths.find(*path);
    // An unknown or destroyed handle is refused instead of quietly starting a new path.
    if (it == paths.end()) return E_INVALIDARG;
    it->second.push_back({p0[0], p0[1], p1[0], p1[1]});
    order[*path] += 'L';
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddBezier(int32_t* path, const int32_t p0[2], const int32_t c1[2],
                                      const int32_t c2[2], const int32_t p3[2]) override {
    if (paths.find(*path) == paths.end()) return E_INVALIDARG;
    curves[*path].push_back({{{p0[0], p0[1]}, {c1[0], c1[1]}, {c2[0], c2[1]}, {p3[0], p3[1]}}});
    // A line, a cubic and another line give "LCL", the only record of how the two kinds were
    // interleaved.
    order[*path] += 'C';
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TranslatePath(int32_t*, const int32_t[2]) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSegment(int32_t path, int32_t* index, int32_t p0[2],
                                       int32_t p1[2]) override {
    auto it = paths.find(path);
    if (it == paths.end() || *index < 0 || static_cast<size_t>(*index) >= it->second.size()) {
      // The end is reported as 1, which is a success code, so a caller has to compare with S_OK;
      // SUCCEEDED would not stop its loop.
      return 1;
    }
    const Segment& s = it->second[static_cast<size_t>(*index)];
    p0[0] = s.x0, p0[1] = s.y0, p1[0] = s.x1, p1[1] = s.y1;
    // The caller's index moves on only after a segment was delivered. With two segments it goes 0,
    // 1, 2, and the third call returns 1 and leaves it at 2.
    ++*index;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSegmentCount(int32_t path, int32_t* count) override {
    auto it = paths.find(path);
    // The handle is checked first, so an unknown path fails even when reportedCount is set.
    if (it == paths.end()) return E_INVALIDARG;
    *count = reportedCount >= 0 ? reportedCount : static_cast<int32_t>(it->second.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPrompt(const char* text) override {
    prompt = text;
    prompts.push_back(prompt);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetInfo(const char* text) override {
    info = text;
    infos.push_back(info);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FormatColour(char* buffer, int32_t size, Pixel64 c) override {
    // snprintf cuts the text to the given size and still terminates it. Opaque red reads
    // "65535/0/0/65535".
    std::snprintf(buffer, static_cast<size_t>(size), "%u/%u/%u/%u", c.red, c.green, c.blue,
                  c.alpha);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPickHint(char* buffer, int32_t size) override {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", pickHint.c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetZoomHint(char* buffer, int32_t size) override {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", zoomHint.c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSelectionHint(char* buffer, int32_t size) override {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", selectionHint.c_str());
    return S_OK;
  }

  // A path made of the given segments.
  int32_t MakePath(const std::vector<Segment>& segments) {
    int32_t path = 0;
    // Going through CreatePath gives a fresh handle and counts in created, which a test comparing
    // the counters has to allow for. The order string stays empty, since AddLine is not used.
    CreatePath(&path);
    paths[path] = segments;
    return path;
  }
};

class ToolCanvas final : public host::WithServices<IBitmapCanvas> {
 public:
  // The record is a copy of the caller's structure, and its pixel pointer may be stale once the
  // call has returned. Read the pixels from the vector, which is a copy of its own.
  struct Dab {
    FilterRegion record;
    std::vector<Pixel64> pixels;
  };
  // The segments are copied at the time of the stroke, so they outlive the path.
  struct Stroke {
    std::vector<Segment> segments;
    int32_t kind;
    int32_t arg;
  };

  // The base is constructed before the services member, so at this point only the address may be
  // used.
  ToolCanvas() : WithServices(&services) {}

  FakeServices services;
  int32_t antialias = 0;
  // GetCanvasInfo fills its output even when this is a failure code, so a test can see whether the
  // caller looks at the result.
  HRESULT canvasInfoResult = S_OK;
  // Replace it to return another result at a chosen fraction and see how the caller reacts.
  std::function<HRESULT(float)> onProgress = [](float) { return S_OK; };
  IBitmapTool* tool = nullptr;  // what RenderTool draws
  // The bitmap GetPixels reads (canvas rows, row 0 first; pixels outside it are zero);
  // empty: GetPixels is not expected. GetCanvasInfo reports its size.
  std::vector<Pixel64> picture;
  // Must match picture, which needs width * height pixels: GetPixels checks coordinates against
  // these two and not against the vector's size.
  int32_t width = 640;
  int32_t height = 480;
  // A failure here is still counted in getPixelsCalls, and the caller's buffer is left as it was.
  HRESULT getPixelsResult = S_OK;
  int getPixelsCalls = 0;
  struct Pick {
    Pixel64 colour;
    int32_t target;
    uint32_t flags;
  };
  std::vector<Pick> picks;
  struct Zoom {
    int32_t point[2];
    int32_t target;
    uint32_t flags;
  };
  std::vector<Zoom> zooms;
  std::vector<Dab> regions;  // CompositeRegion hand-backs
  std::vector<int32_t> canvasStates;
  int32_t renderArg = 7;
  // Four different values, so a swapped edge shows up when the rectangle is compared later.
  RECT renderRect = {1, 2, 3, 4};

  std::vector<Dab> dabs;
  std::vector<float> progress;
  std::vector<Stroke> strokes;
  std::vector<std::string> calls;
  // Not owned; the test keeps the vector alive while the canvas is in use. Null means calls are
  // noted only in calls.
  std::vector<std::string>* log = nullptr;  // a log shared with the site

  HRESULT STDMETHODCALLTYPE GetSelection(ISelectionMask**) override {
    return Unexpected("GetSelection");
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved1() override { return Unexpected("1"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved2() override { return Unexpected("2"); }
  HRESULT STDMETHODCALLTYPE PutPixels(FilterRegion*, int32_t) override {
    return Unexpected("PutPixels");
  }
  HRESULT STDMETHODCALLTYPE StrokePath(int32_t* path, int32_t kind, int32_t arg) override {
    Note("StrokePath");
    auto it = services.paths.find(*path);
    // An expectation does not leave the function, so the lookup is tested again below before it is
    // dereferenced; an unknown path is recorded as an empty stroke.
    EXPECT_NE(it, services.paths.end());
    strokes.push_back(
        {it != services.paths.end() ? it->second : std::vector<Segment>{}, kind, arg});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RenderTool(RECT* out) override {
    // Noted before Draw runs, so whatever Draw notes on this canvas follows it in the list.
    Note("RenderTool");
    // Without a tool the call is still noted and the rectangle still returned, which is enough for
    // tests of the commit sequence.
    if (tool) {
      EXPECT_EQ(tool->Draw(this, renderArg), S_OK);
    }
    *out = renderRect;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved6() override { return Unexpected("6"); }
  HRESULT STDMETHODCALLTYPE GetPixels(PixelRequest* request) override {
    if (picture.empty()) return Unexpected("GetPixels");
    ++getPixelsCalls;
    if (FAILED(getPixelsResult)) return getPixelsResult;
    auto* out = static_cast<Pixel64*>(request->pixels);
    // Right and bottom are exclusive and rows are packed without padding, so the buffer must hold
    // w * (bottom - top) pixels.
    const int32_t w = request->right - request->left;
    for (int32_t y = request->top; y < request->bottom; ++y) {
      for (int32_t x = request->left; x < request->right; ++x) {
        const bool inside = x >= 0 && y >= 0 && x < width && y < height;
        // The output index is relative to the requested rectangle. With left -1 and right 2, w is
        // 3: x = -1 fills column 0 with a zero pixel, and x = 0 fills column 1 from the picture.
        out[(y - request->top) * w + (x - request->left)] =
            inside ? picture[size_t(y) * size_t(width) + size_t(x)] : Pixel64{};
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CompositeMask(FilterRegion* region) override {
    // Widened before subtracting, so extreme edges cannot overflow 32 bits.
    const int64_t w = int64_t{region->right} - region->left;
    const int64_t h = int64_t{region->bottom} - region->top;
    Dab dab{*region, {}};
    // An empty or inverted region is still recorded, but its pixel pointer is not read.
    if (w > 0 && h > 0) dab.pixels.assign(region->pixels, region->pixels + w * h);
    dabs.push_back(std::move(dab));
    return S_OK;
  }
  // Works as CompositeMask does but fills regions, so a test can tell which of the two calls a
  // tool made. Neither is noted in calls.
  HRESULT STDMETHODCALLTYPE CompositeRegion(FilterRegion* region) override {
    const int64_t w = int64_t{region->right} - region->left;
    const int64_t h = int64_t{region->bottom} - region->top;
    Dab dab{*region, {}};
    if (w > 0 && h > 0) dab.pixels.assign(region->pixels, region->pixels + w * h);
    regions.push_back(std::move(dab));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved10() override { return Unexpected("10"); }
  HRESULT STDMETHODCALLTYPE GetColor(Pixel64*) override { return Unexpected("GetColor"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved12() override { return Unexpected("12"); }
  HRESULT STDMETHODCALLTYPE GetAlternateColor(Pixel64*) override {
    return Unexpected("GetAlternateColor");
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved14() override { return Unexpected("14"); }
  HRESULT STDMETHODCALLTYPE GetReplaceColor(Pixel64*) override {
    return Unexpected("GetReplaceColor");
  }
  HRESULT STDMETHODCALLTYPE CanvasReserved16() override { return Unexpected("16"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved17() override { return Unexpected("17"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved18() override { return Unexpected("18"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved19() override { return Unexpected("19"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved20() override { return Unexpected("20"); }
  HRESULT STDMETHODCALLTYPE CanvasReserved21() override { return Unexpected("21"); }
  HRESULT STDMETHODCALLTYPE GetCanvasInfo(CanvasInfo* out) override {
    *out = CanvasInfo{antialias, width, height};
    return canvasInfoResult;
  }
  HRESULT STDMETHODCALLTYPE PickColour(const Pixel64* colour, int32_t target,
                                       uint32_t flags) override {
    picks.push_back({*colour, target, flags});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ZoomAt(const int32_t point[2], int32_t target,
                                   uint32_t flags) override {
    // The point is copied by value, as the caller's array may be gone when the test looks.
    zooms.push_back({{point[0], point[1]}, target, flags});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Progress(float fraction) override {
    // Recorded before the callback answers, so a fraction that was answered with a failure is in
    // the list too.
    progress.push_back(fraction);
    return onProgress(fraction);
  }
  HRESULT STDMETHODCALLTYPE SetCanvasState(int32_t on) override {
    canvasStates.push_back(on);
    return S_OK;
  }

 private:
  void Note(const char* name) {
    calls.push_back(name);
    if (log) log->push_back(name);
  }
  // Marks the test as failed but lets it run on. The caller gets a failure code, and outputs are
  // not written.
  HRESULT Unexpected(const char* name) {
    ADD_FAILURE() << "brushes and tools do not call canvas operation " << name;
    return E_NOTIMPL;
  }
};

// Records what a tool asks of its site and in which order. The zoom, the point offset and the site
// value are plain fields that a test sets beforehand.
class FakeToolSite final : public IToolSite {
 public:
  // Not owned. When null, ShowPreview is noted but no segments are kept.
  FakeServices* services = nullptr;  // where ShowPreview reads the path
  std::vector<std::vector<Segment>> previews;
  std::vector<std::string> calls;
  std::vector<RECT> commits;
  std::vector<std::string>* log = nullptr;  // a log shared with the canvas
  int32_t state = 5;
  std::vector<int32_t> stateSet;
  int32_t mapOffset[2] = {1000, 2000};  // MapPoint adds it

  HRESULT STDMETHODCALLTYPE ShowPreview(int32_t* path) override {
    Note("ShowPreview");
    // The segments are copied, so each preview stays as it was shown even if the tool later
    // changes or destroys the path.
    if (services) previews.push_back(services->paths[*path]);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HidePreview() override {
    Note("HidePreview");
    return S_OK;
  }
  double zoom = 1.5;
  // The zoom is written whatever this result is, so a caller that ignores a failure would go on
  // with the value.
  HRESULT zoomResult = S_OK;
  HRESULT STDMETHODCALLTYPE GetZoom(double* out, int32_t) override {
    *out = zoom;
    return zoomResult;
  }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved3() override { return Unexpected("3"); }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved4() override { return Unexpected("4"); }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved5() override { return Unexpected("5"); }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved6() override { return Unexpected("6"); }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved7() override { return Unexpected("7"); }
  HRESULT STDMETHODCALLTYPE Commit(RECT* changed) override {
    Note("Commit");
    // Copied, since the rectangle belongs to the caller.
    commits.push_back(*changed);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved9() override { return Unexpected("9"); }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved10() override { return Unexpected("10"); }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved11() override { return Unexpected("11"); }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved12() override { return Unexpected("12"); }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved13() override { return Unexpected("13"); }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved14() override { return Unexpected("14"); }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved15() override { return Unexpected("15"); }
  HRESULT STDMETHODCALLTYPE MapPoint(int32_t out[2], const int32_t in[2]) override {
    // A plain shift without scaling, independent of zoom: 10,40 becomes 1010,2040. The large
    // offset makes a point that was not mapped easy to spot.
    out[0] = in[0] + mapOffset[0];
    out[1] = in[1] + mapOffset[1];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PrepareCommit() override {
    // Only noted, so its place relative to Commit can be checked in calls or in the shared log.
    Note("PrepareCommit");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ToolSiteReserved18() override { return Unexpected("18"); }
  HRESULT STDMETHODCALLTYPE GetSiteState(int32_t* out) override {
    Note("GetSiteState");
    *out = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSiteState(int32_t value) override {
    Note("SetSiteState");
    // The new value is what GetSiteState returns from now on, while stateSet keeps the whole
    // sequence, including values set and later restored.
    state = value;
    stateSet.push_back(value);
    return S_OK;
  }

 private:
  void Note(const char* name) {
    calls.push_back(name);
    // With the same vector given to the canvas, names from both objects appear in the order of the
    // calls.
    if (log) log->push_back(name);
  }
  HRESULT Unexpected(const char* name) {
    ADD_FAILURE() << "the tools do not call site operation " << name;
    return E_NOTIMPL;
  }
};

// A page site carrying the services part, as the tools' page creation reaches it.
class ToolPageSite final : public host::WithServices<IOptionPageSite> {
 public:
  ToolPageSite() : WithServices(&services) {}
  FakeServices services;
  int changes = 0;

  HRESULT STDMETHODCALLTYPE SettingsChanged() override {
    // Counts notifications only; the settings themselves are not read back here.
    ++changes;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateColorControl(HWND, int32_t, int32_t*) override {
    // Unlike the canvas and the tool site, this site refuses without failing the test, and it
    // leaves the output untouched.
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DestroyColorControl(int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetControlColor(int32_t, Pixel64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetControlColor(int32_t, const Pixel64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetControlWindow(int32_t, HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved10() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved11() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved12() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateFillControl(HWND, int32_t, uint32_t, int32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DestroyFillControl(int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved16() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved18() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved19() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFillSettings(int32_t, SettingValue*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFillSettings(int32_t, const SettingValue*) override {
    return E_NOTIMPL;
  }
};

// Fixed point of a pixel centre.
constexpr int32_t Fixed(int32_t pixel) {
  // One pixel is 16384 steps and the centre lies half a pixel in: pixel 10 gives 172032 and pixel
  // -1 gives -8192. The product must fit 32 bits, so 131071 is the largest pixel.
  return pixel * 16384 + 8192;
}

}  // namespace kelv::test
