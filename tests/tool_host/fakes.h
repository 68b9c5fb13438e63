// A stand-in brush and a stand-in line tool for testing the drawing host without the
// module: they call the host exactly through the interfaces a brush and a tool use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "server/host_interfaces.h"
#include "server/plugin_interfaces.h"

namespace kelv::host::toolhost {

// The common slots of a plug-in, all answering E_NOTIMPL (nothing here is counted).
template <class Interface>
class FakePlugin : public Interface {
 public:
  // Refuses every interface without writing the out pointer, so a caller has only the result to go
  // by.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  // Nothing is deleted at any count, so a fake can be a local or a member; its owner must keep it
  // alive for as long as the host may call it.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Initialize(void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Terminate() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPluginType(uint32_t*, uint32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNames(PluginNames*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHostContext(const HostContext*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateOptionPage(IOptionPageSite*, HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DestroyOptionPage() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ResizeOptionPage(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSettings(SettingValue**, uint32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSettings(const SettingValue*, uint32_t, BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetSettingCount(uint32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBitmap(uint32_t, uint32_t, HBITMAP*) override { return E_NOTIMPL; }
};

// A one-pixel brush: a full-coverage dab on the pixel of every segment's start and end.
class FakeBrush : public FakePlugin<IBitmapPixelFilter> {
 public:
  // One by one matches the single-pixel region that Dab composites.
  HRESULT STDMETHODCALLTYPE GetBrushSize(int32_t size[2]) override {
    size[0] = size[1] = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RenderBrush(int32_t, int32_t, Pixel64*) override { return E_NOTIMPL; }
  // Opens the gate that DrawStroke checks. The counters are not reset here, so they add up over
  // all strokes of one brush.
  HRESULT STDMETHODCALLTYPE BeginStroke(int32_t) override {
    ++begun;
    open = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawStroke(IBitmapCanvas* canvas, int32_t path, RECT* out) override {
    // Outside BeginStroke and EndStroke the call fails before it is counted and before out is
    // written.
    if (!open) return E_FAIL;
    ++strokes;
    *out = RECT{0, 0, 0, 0};
    ICanvasServices* services = ServicesOf(canvas);
    int32_t index = 0, p0[2], p1[2];
    // GetSegment moves index on by itself, and the first result other than S_OK ends the loop.
    // Both ends of each segment are dabbed, so a joint shared by two segments is dabbed twice:
    // three joined segments make six dabs.
    while (services->GetSegment(path, &index, p0, p1) == S_OK) {
      ++segments;
      Dab(canvas, p0, out);
      Dab(canvas, p1, out);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EndStroke(int32_t) override {
    ++ended;
    open = false;
    return S_OK;
  }

  int begun = 0, strokes = 0, ended = 0, segments = 0, dabs = 0;
  bool open = false;

 private:
  void Dab(IBitmapCanvas* canvas, const int32_t p[2], RECT* out) {
    Pixel64 dab{0, 0, 0, 65535};
    // Path coordinates carry 14 fraction bits. The shift drops them and rounds down, so 57344 (3.5
    // pixels) gives pixel 3, and a point just below zero gives pixel -1.
    const int32_t x = p[0] >> 14, y = p[1] >> 14;
    // The region is half open, so x + 1 and y + 1 make it one pixel. It points at the local dab
    // and must not be used once this method has returned.
    FilterRegion region{x, y, x + 1, y + 1, kPixelFormat64, &dab, 0, 0, 0, 0, 1.0, 1002};
    canvas->CompositeMask(&region);
    ++dabs;
    // An empty rectangle is replaced, not joined, as a union with the initial zeros would stretch
    // it to the origin. Dabs at (5,7) and then (2,9) give {5,7,6,8} and then {2,7,6,10}.
    if (out->right <= out->left) {
      *out = RECT{x, y, x + 1, y + 1};
    } else {
      *out = RECT{std::min(out->left, x), std::min(out->top, y), std::max(out->right, x + 1),
                  std::max(out->bottom, y + 1)};
    }
  }
};

// A line tool: the preview follows the button from the down point; the button-up
// commits the line (HidePreview, PrepareCommit, RenderTool, Commit) unless cancelled;
// Draw strokes it as the given kind. It also paints the segment live while dragging
// when `live` is set, as the pixel tool does, and keeps every point it was given.
class FakeLineTool : public FakePlugin<IBitmapTool> {
 public:
  // Sets both ends to the pressed pixel, so the first preview is a line of zero length.
  HRESULT STDMETHODCALLTYPE ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                       int32_t[2], int32_t flags) override {
    points.push_back({point[0], point[1]});
    events += 'd';
    start[0] = end[0] = Fixed(point[0]);
    start[1] = end[1] = Fixed(point[1]);
    ServicesOf(canvas)->SetPrompt("pressed");
    return Preview(canvas, site);
  }
  HRESULT STDMETHODCALLTYPE MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                      int32_t[2], int32_t flags) override {
    points.push_back({point[0], point[1]});
    events += 'm';
    // The old end is saved before it is overwritten, because the live segment starts there.
    const int32_t last[2] = {end[0], end[1]};
    end[0] = Fixed(point[0]);
    end[1] = Fixed(point[1]);
    // Draw strokes from start to end, so start is moved to the previous end for this one
    // RenderTool call and then put back for the preview. Pressed at x 2 and moved to 5 and then 9,
    // the second move renders 5 to 9 while the preview runs from 2 to 9.
    if (live) {
      RECT r{};
      const int32_t keep[2] = {start[0], start[1]};
      start[0] = last[0];
      start[1] = last[1];
      canvas->RenderTool(&r);
      start[0] = keep[0];
      start[1] = keep[1];
    }
    int32_t mapped[2];
    // The info text shows the point as the site maps it, while points keeps the raw one.
    site->MapPoint(mapped, point);
    ServicesOf(canvas)->SetInfo(
        (std::to_string(mapped[0]) + "," + std::to_string(mapped[1])).c_str());
    return Preview(canvas, site);
  }
  HRESULT STDMETHODCALLTYPE ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                     int32_t[2], int32_t flags) override {
    points.push_back({point[0], point[1]});
    events += 'u';
    ServicesOf(canvas)->SetPrompt("released");
    // A cancelled release is still logged in points and events and sets the prompt, but end and
    // committed keep their old values and the site gets no call.
    if (flags & 0x10000) return S_OK;
    end[0] = Fixed(point[0]);
    end[1] = Fixed(point[1]);
    site->HidePreview();
    site->PrepareCommit();
    RECT changed{};
    const HRESULT hr = canvas->RenderTool(&changed);
    // Copied before Commit receives a pointer to changed, so committed holds what RenderTool
    // reported.
    committed = changed;
    site->Commit(&changed);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE QueryCursor(IBitmapCanvas*, IToolSite*, int32_t[2], int32_t[2], int32_t,
                                        int32_t, HCURSOR*) override {
    events += 'c';
    return E_NOTIMPL;
  }
  // Builds a temporary path from the current start and end and destroys it whether or not the
  // stroke succeeded. The caller gets the result of StrokePath; arg is passed through untouched.
  HRESULT STDMETHODCALLTYPE Draw(IBitmapCanvas* canvas, int32_t arg) override {
    ICanvasServices* services = ServicesOf(canvas);
    int32_t path = 0;
    services->CreatePath(&path);
    services->AddLine(&path, start, end);
    const HRESULT hr = canvas->StrokePath(&path, kind, arg);
    services->DestroyPath(&path);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE DrawPreview(ICanvasServices*, int32_t, int32_t[2]) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetToolFlags(int32_t[2]) override { return E_NOTIMPL; }

  // Gives the centre of a pixel in 1/16384 units: pixel 3 becomes 3 * 16384 + 8192 = 57344, which
  // Dab shifts back to 3. Pixels from -131072 to 131071 fit in 32 bits.
  static int32_t Fixed(int32_t pixel) { return pixel * 16384 + 8192; }

  int32_t kind = 0;
  bool live = false;
  // Both ends are in fixed point, unlike points, which holds whole pixels as they were passed in.
  int32_t start[2] = {0, 0}, end[2] = {0, 0};
  RECT committed{};
  std::vector<std::pair<int32_t, int32_t>> points;
  std::string events;  // d(own), m(ove), u(p), c(ursor) in the order they came

 private:
  // Shows the line from start to end. The path is destroyed as soon as ShowPreview returns, so the
  // handle is of no use to the site after that.
  HRESULT Preview(IBitmapCanvas* canvas, IToolSite* site) {
    ICanvasServices* services = ServicesOf(canvas);
    int32_t path = 0;
    services->CreatePath(&path);
    services->AddLine(&path, start, end);
    const HRESULT hr = site->ShowPreview(&path);
    services->DestroyPath(&path);
    return hr;
  }
};

}  // namespace kelv::host::toolhost
