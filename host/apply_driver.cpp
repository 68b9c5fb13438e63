// The color filter driver: regions, threads, buffers and merging; the settings a page
// shows, selections and pictures.
#include "host/apply_driver.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "host/canvas_frame.h"
#include "host/file_conversion.h"
#include "host/format_detection.h"
#include "host/import_driver.h"
#include "host/page_site.h"
#include "server/interface_ids.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace kelv::host {
namespace {

std::string HexStatus(HRESULT status) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(status));
  return text;
}

// A whole decimal integer (optional sign), within 32 bits.
bool ParseInteger(const std::string& text, int32_t& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || end == text.c_str()) return false;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// The lowest color filter category bit of a filter.
uint32_t LowestColorFilterBit(IBitmapColorFilter* filter) {
  uint32_t flags = 0, documents = 0;
  if (FAILED(filter->GetPluginType(&flags, &documents))) return 0;
  const uint32_t bits = flags & kCategoryColorFilterMask;
  return bits & (~bits + 1);
}

// A top-level window of the headless window system to hold an option page while the
// host reads it; destroyed with the object.
class PageParent {
 public:
  PageParent()
      : window_(CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 320, 480, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr)) {}
  ~PageParent() {
    if (window_) DestroyWindow(window_);
  }
  PageParent(const PageParent&) = delete;
  PageParent& operator=(const PageParent&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

}  // namespace

Status ReadFilterSettings(IPluginOptions* plugin, SettingList& out, bool& available,
                          SettingsLayout* layout) {
  available = false;
  out = SettingList();
  if (layout) *layout = SettingsLayout();
  if (!plugin) return Status::Error("no plug-in object");
  uint32_t expected = 0;
  if (FAILED(plugin->GetSettingCount(&expected))) expected = 0;
  if (expected == 0) {
    available = true;  // nothing to read: an empty list is the whole truth
    return {};
  }
  // Only a page stores its controls into the array, so the page is built (headless) for
  // the time of the read.
  PageSite site;
  PageParent parent;
  if (!parent.get()) return Status::Error("cannot make a window for the option page");
  HRESULT hr = plugin->CreateOptionPage(&site, parent.get());
  if (FAILED(hr)) return Status::Error("cannot create the option page (" + HexStatus(hr) + ")");
  SettingValue* values = nullptr;
  uint32_t count = 0;
  hr = plugin->GetSettings(&values, &count);
  if (SUCCEEDED(hr) && values && count == expected) {
    out = SettingList(values, count);
    available = true;
    // Fill records the page had written straight into the array it handed back.
    // (Compared as addresses: the records may lie in another array altogether.)
    const uintptr_t start = reinterpret_cast<uintptr_t>(values);
    const uintptr_t end = start + uintptr_t{count} * sizeof(SettingValue);
    for (const PageSite::FillStore& store : site.fillStores()) {
      const uintptr_t at = reinterpret_cast<uintptr_t>(store.records);
      if (!layout || at < start || at + 5 * sizeof(SettingValue) > end) continue;
      if ((at - start) % sizeof(SettingValue) != 0) continue;
      layout->fills.push_back(FillRecords{
          static_cast<uint32_t>((at - start) / sizeof(SettingValue)), store.choiceMask});
    }
  }
  plugin->DestroyOptionPage();
  if (FAILED(hr)) return Status::Error("the settings cannot be read (" + HexStatus(hr) + ")");
  return {};
}

// ---- threading
// ---------------------------------------------------------------------------------------

namespace {

struct OneThreadRow {
  uint8_t clsidByte;  // PluginClsid(xx)
  const char* word;
};
constexpr OneThreadRow kOneThreadFilters[] = {
    {0x37, "BMPNoiseCF"},
    {0x21, "BMPShadowCF"},
};

}  // namespace

bool RunsOnOneThread(const CLSID& clsid) {
  for (const OneThreadRow& row : kOneThreadFilters) {
    if (PluginClsid(row.clsidByte) == clsid) return true;
  }
  return false;
}

namespace {

struct MarginRow {
  uint8_t clsidByte;  // PluginClsid(xx)
  const char* word;
  uint32_t radiusSetting;  // pixels at scale 1
  double largestRadius;    // when the settings do not say
};
constexpr MarginRow kMarginFilters[] = {
    {0x21, "BMPShadowCF", 2, 100.0},
};
// Beyond this a margin buys nothing but work: no page offers a larger radius.
constexpr double kLargestMargin = 4000.0;

}  // namespace

int32_t RegionMargin(const CLSID& clsid, const SettingList* settings, double scale) {
  for (const MarginRow& row : kMarginFilters) {
    if (PluginClsid(row.clsidByte) != clsid) continue;
    double radius = row.largestRadius;
    if (settings && row.radiusSetting < settings->size()) {
      const SettingValue& v = (*settings)[row.radiusSetting];
      if (v.type == kSettingReal) radius = v.real.value;
      if (v.type == kSettingInteger) radius = v.integer.value;
    }
    // The filter truncates radius x scale; one more pixel is never short.
    const double margin = std::fabs(radius * scale);
    if (!std::isfinite(margin)) return static_cast<int32_t>(kLargestMargin);
    return static_cast<int32_t>(std::ceil(std::min(margin, kLargestMargin)));
  }
  return 0;
}

namespace {

enum class Reach { kRegion, kOnePixel, kBlurBorder };
struct ReachRow {
  uint8_t clsidByte;  // PluginClsid(xx)
  const char* word;
  Reach reach;
};
constexpr ReachRow kReachFilters[] = {
    {0x06, "BMPDrawCF", Reach::kRegion},       {0x1E, "BMPBrConCF", Reach::kRegion},
    {0x27, "BMPColorizeCF", Reach::kRegion},   {0x1C, "BMPGrayScaleCF", Reach::kRegion},
    {0x29, "BMPGammaCF", Reach::kRegion},      {0x43, "BMPFadeCF", Reach::kRegion},
    {0x44, "BMPInvertCF", Reach::kRegion},     {0x37, "BMPNoiseCF", Reach::kRegion},
    {0x1B, "BMPLinearGradCF", Reach::kRegion}, {0x34, "BMPEllipticalGradCF", Reach::kRegion},
    {0x28, "BMPSharpenCF", Reach::kOnePixel},  {0x15, "BMPEmbossCF", Reach::kOnePixel},
    {0x24, "BMPDilateCF", Reach::kOnePixel},   {0x25, "BMPErodeCF", Reach::kOnePixel},
    {0x0E, "BMPSmudgeCF", Reach::kBlurBorder}, {0x42, "BMPGaussianBlurCF", Reach::kBlurBorder},
};

}  // namespace

int32_t ReadMargin(const CLSID& clsid, const SettingList* settings, double scale) {
  for (const ReachRow& row : kReachFilters) {
    if (PluginClsid(row.clsidByte) != clsid) continue;
    switch (row.reach) {
      case Reach::kRegion:
        return 0;
      case Reach::kOnePixel:
        return 1;
      case Reach::kBlurBorder: {
        if (!settings || settings->empty()) return -1;
        const SettingValue& v = (*settings)[0];
        double radius = 0;
        if (v.type == kSettingInteger) {
          radius = v.integer.value;
        } else if (v.type == kSettingReal && !std::isnan(v.real.value)) {
          // The filter saturates a real radius to 32 bits.
          radius = std::clamp(v.real.value, double{INT32_MIN}, double{INT32_MAX});
        } else {
          return -1;
        }
        const double d = std::fabs(std::trunc(radius) * scale * 1.9) * 0.1;
        if (!std::isfinite(d) || d >= kLargestMargin) return -1;
        return static_cast<int32_t>(d) + 5;
      }
    }
  }
  return -1;
}

// ---- applying
// -----------------------------------------------------------------------------------------

FilterFactory RegisteredFilterFactory(const CLSID& clsid) {
  return [clsid](ComPtr<IBitmapColorFilter>& out) {
    return CreatePlugin(clsid, IID_IBitmapColorFilter, out.put_void());
  };
}

namespace {

struct Tile {
  RECT rect;
};

// Shared state of one run.
class Run {
 public:
  Run(const ApplyOptions& options, size_t tileCount, size_t workers)
      : options_(options), tileCount_(tileCount), partial_(workers) {
    for (auto& p : partial_) p.store(0.0f);
  }

  bool stopped() const { return stop_.load(); }
  void Stop() { stop_.store(true); }

  // Progress of worker w inside its current tile; false when the run is to stop.
  bool Report(size_t worker, float fraction) {
    if (stopped()) return false;
    partial_[worker].store(std::clamp(fraction, 0.0f, 1.0f));
    return Notify();
  }
  bool TileDone(size_t worker) {
    partial_[worker].store(0.0f);
    done_.fetch_add(1);
    return Notify();
  }

  void Fail(HRESULT status, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_ == S_OK) {
      status_ = status;
      message_ = message;
    }
    stop_.store(true);
  }
  HRESULT status() const { return status_; }
  const std::string& message() const { return message_; }
  std::atomic<size_t> next{0};
  std::atomic<int> handBacks{0};

 private:
  bool Notify() {
    if (!options_.progress) return !stopped();
    std::lock_guard<std::mutex> lock(mutex_);
    double sum = static_cast<double>(done_.load());
    for (const auto& p : partial_) sum += p.load();
    const double overall = tileCount_ ? std::min(1.0, sum / static_cast<double>(tileCount_)) : 1.0;
    if (!options_.progress(overall)) {
      stop_.store(true);
      if (status_ == S_OK) {
        status_ = E_ABORT;
        message_ = "cancelled";
      }
    }
    return !stopped();
  }

  const ApplyOptions& options_;
  const size_t tileCount_;
  std::vector<std::atomic<float>> partial_;
  std::atomic<size_t> done_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  HRESULT status_ = S_OK;
  std::string message_;
};

std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// The picture as it was, read from a whole copy. Memory freed before is given back to
// the system before the copy is made, and the copy's when it goes, so that neither
// stays resident beside the picture (host/file_conversion.h).
class WholeCopy final : public SourceRows {
 public:
  explicit WholeCopy(const Image& image) : copy_((ReturnFreedPictureMemory(), image)) {}
  ~WholeCopy() {
    PixelVector().swap(copy_.pixels);
    ReturnFreedPictureMemory();
  }
  WholeCopy(const WholeCopy&) = delete;
  WholeCopy& operator=(const WholeCopy&) = delete;
  const Pixel64* Row(int32_t y) const override { return &copy_.at(0, y); }

 private:
  Image copy_;
};

// The picture as it was while it is worked through in bands of canvas rows from the
// bounds' bottom up (picture rows from the bottom of the bounds towards the top): rows
// above the current band are untouched and read from the image itself; the band's own
// rows and `margin` rows below it, which hand-backs change or have changed, from a ring
// of original rows copied in as each band begins. With margin 0 nothing is kept: each
// region reads only its own pixels, which nothing but its own hand-back changes, so
// they are read from the image as long as the region reads them before it hands back
// (the workers check that).
class BandedCopy final : public SourceRows {
 public:
  // Picture rows [0, changedBottom) may change; bands are at most bandRows high.
  BandedCopy(const Image& image, int32_t changedBottom, int32_t bandRows, int32_t margin)
      : image_(image),
        width_(static_cast<size_t>(image.width)),
        changedBottom_(changedBottom),
        margin_(margin),
        capacity_(margin > 0 ? bandRows + margin : 0),
        ring_(new Pixel64[static_cast<size_t>(capacity_) * width_]) {}

  // Regions read their own pixels straight from the image.
  bool direct() const { return capacity_ == 0; }

  // Starts the band of picture rows [top, bottom), keeping its original rows.
  void Begin(int32_t top, int32_t bottom) {
    top_ = top;
    bottom_ = bottom;
    if (direct()) return;
    for (int32_t y = top; y < bottom; ++y) {
      std::memcpy(Slot(y), &image_.at(0, y), width_ * sizeof(Pixel64));
    }
  }
  int32_t top() const { return top_; }
  int32_t bottom() const { return bottom_; }
  // A row or a hand-back beyond what is kept was asked for.
  void Stray() const { strayed_.store(true); }
  bool strayed() const { return strayed_.load(); }

  const Pixel64* Row(int32_t y) const override {
    if (direct() || y < top_ || y >= changedBottom_) return &image_.at(0, y);
    if (y >= bottom_ + margin_) Stray();  // changed, and its original no longer kept
    return Slot(y);
  }

 private:
  Pixel64* Slot(int32_t y) const {
    return ring_.get() + static_cast<size_t>(y % capacity_) * width_;
  }

  const Image& image_;
  const size_t width_;
  const int32_t changedBottom_;
  const int32_t margin_;
  const int32_t capacity_;
  const std::unique_ptr<Pixel64[]> ring_;  // not value-initialised: rows are copied in
  int32_t top_ = 0;
  int32_t bottom_ = 0;
  mutable std::atomic<bool> strayed_{false};
};

// What the workers share besides the run: the picture's rows as they were, the bands of
// tiles (band b is tiles [bandStart[b], bandStart[b + 1])), and the band being worked.
struct Bands {
  const SourceRows* rows = nullptr;
  BandedCopy* banded = nullptr;  // null: one band of every tile over a whole copy
  std::vector<size_t> bandStart;
  size_t band = 0;        // the band being worked, counted from 1 once the first begins
  size_t bandEnd = 0;     // its tiles end here
  bool finished = false;  // no band left, or the run stopped
};

// Fills a region's buffer: the source colours and the coverage (selection coverage x
// 257, 65535 throughout without a selection) in alpha; colour 0 and coverage 0 for the
// pixels of a margin that lies outside the picture. One coverage decision per row.
void FillRegion(const RECT& r, const SourceRows& rows, const Image& image,
                const Selection* selection, Pixel64* buffer) {
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  const int32_t first = std::clamp(-r.left, 0, width);
  const int32_t last = std::clamp(image.width - r.left, first, width);
  for (int32_t y = 0; y < height; ++y) {
    Pixel64* out = buffer + static_cast<size_t>(y) * static_cast<size_t>(width);
    const int32_t row = FlipRow(r.top + y, image.height);
    if (row < 0 || row >= image.height) {
      std::fill(out, out + width, Pixel64{0, 0, 0, 0});
      continue;
    }
    std::fill(out, out + first, Pixel64{0, 0, 0, 0});
    std::fill(out + last, out + width, Pixel64{0, 0, 0, 0});
    const Pixel64* source = rows.Row(row) + r.left + first;
    if (!selection) {
      for (int32_t i = 0; i < last - first; ++i) {
        out[first + i] = Pixel64{source[i].blue, source[i].green, source[i].red, 65535};
      }
    } else {
      const uint8_t* mask = selection->mask().data() +
                            static_cast<size_t>(row) * static_cast<size_t>(selection->width()) +
                            r.left + first;
      for (int32_t i = 0; i < last - first; ++i) {
        out[first + i] = Pixel64{source[i].blue, source[i].green, source[i].red, Widen(mask[i])};
      }
    }
  }
}

// One worker: the tiles of each band as the band comes, then the barrier where the last
// to arrive begins the next band.
template <class Barrier>
void Work(size_t worker, IBitmapColorFilter* filter, const ColorFilterJob& job, Image& image,
          Selection* selection, bool selected, const RECT& bounds, const std::vector<Tile>& tiles,
          const ApplyOptions& options, Run& run, Bands& bands, Barrier& barrier) {
  Canvas canvas(image, image);
  canvas.SetSourceRows(bands.rows);
  canvas.SetSelection(selection);
  canvas.SetColors(options.colors);
  canvas.SetProgressHandler([&run, worker](float f) { return run.Report(worker, f); });
  // One buffer for every tile: sized for the largest, never value-initialised (each
  // region's is filled completely).
  std::unique_ptr<Pixel64[]> buffer;
  size_t capacity = 0;
  for (;;) {
    barrier.arrive_and_wait();
    if (bands.finished) break;
    while (!run.stopped()) {
      const size_t index = run.next.fetch_add(1);
      if (index >= bands.bandEnd) break;
      const RECT& r = tiles[index].rect;
      const size_t count =
          static_cast<size_t>(r.right - r.left) * static_cast<size_t>(r.bottom - r.top);
      if (count > capacity) {
        buffer.reset(new Pixel64[count]);
        capacity = count;
      }
      FillRegion(r, *bands.rows, image, selected ? selection : nullptr, buffer.get());
      FilterRegion region{};
      region.left = r.left;
      region.top = r.top;
      region.right = r.right;
      region.bottom = r.bottom;
      region.format = kPixelFormat64;
      region.pixels = buffer.get();
      region.boundsLeft = bounds.left;
      region.boundsTop = bounds.top;
      region.boundsRight = bounds.right;
      region.boundsBottom = bounds.bottom;
      region.scale = 1.0;
      region.resultCode = kResultFiltered;
      canvas.ResetChanged();
      const HRESULT hr = filter->Apply(&canvas, &region, job.flags);
      if (bands.banded) {
        // Hand-backs must stay within the region: the band's neighbours read its rows.
        // Read straight from the image, a region must read only its own pixels, and
        // before it hands them back.
        auto outside = [&r](const RECT& c) {
          return c.right > c.left &&
                 (c.left < r.left || c.right > r.right || c.top < r.top || c.bottom > r.bottom);
        };
        if (outside(canvas.changed()) ||
            (bands.banded->direct() && (outside(canvas.read()) || canvas.readChanged()))) {
          bands.banded->Stray();
        }
      }
      if (FAILED(hr)) {
        if (hr == E_ABORT && run.stopped()) break;  // our own cancel, already recorded
        run.Fail(hr, "the filter failed with " + HexStatus(hr) + " on the region " + RectText(r));
        break;
      }
      if (!run.TileDone(worker)) break;
    }
  }
  run.handBacks.fetch_add(canvas.handBacks());
}

}  // namespace

Status ApplyColorFilter(const ColorFilterJob& job, Image& image, const ApplyOptions& options,
                        ApplyReport* report) {
  ApplyReport local;
  ApplyReport& out = report ? *report : local;
  out = ApplyReport{};
  if (!job.create) return Status::Error("no filter to apply");
  if (image.empty()) return Status::Error("the image is empty");
  if (options.selection &&
      (options.selection->width() != image.width || options.selection->height() != image.height)) {
    return Status::Error("the selection is " + std::to_string(options.selection->width()) + "x" +
                         std::to_string(options.selection->height()) + ", the image " +
                         std::to_string(image.width) + "x" + std::to_string(image.height));
  }
  // Without a selection the filter still sees a selection object (GetSelection), one
  // that covers everything and says it is not active.
  Selection everything = Selection::Everything(options.selection ? 0 : image.width,
                                               options.selection ? 0 : image.height);
  Selection selection = options.selection ? *options.selection : std::move(everything);
  // Regions and their bounds are in the canvas frame (host/canvas_frame.h).
  const RECT bounds = FlipRect(selection.Bounds(), image.height);

  std::vector<Tile> tiles;
  const int32_t tile = std::max<int32_t>(options.tileSize, 1);
  if (bounds.right > bounds.left && bounds.bottom > bounds.top) {
    const int32_t margin = RegionMargin(job.clsid, job.settings, 1.0);
    const int32_t right = bounds.right + margin, bottom = bounds.bottom + margin;
    for (int32_t top = bounds.top; top < bottom; top += tile) {
      for (int32_t left = bounds.left; left < right; left += tile) {
        tiles.push_back(
            Tile{RECT{left, top, std::min(left + tile, right), std::min(top + tile, bottom)}});
      }
    }
  }
  out.regions = static_cast<int>(tiles.size());
  if (tiles.empty()) return {};  // nothing selected

  size_t threads = options.threads > 0 ? static_cast<size_t>(options.threads)
                                       : std::max(1u, std::thread::hardware_concurrency());
  if (RunsOnOneThread(job.clsid)) threads = 1;
  threads = std::min(threads, tiles.size());

  std::vector<ComPtr<IBitmapColorFilter>> filters(threads);
  for (auto& filter : filters) {
    HRESULT hr = job.create(filter);
    if (FAILED(hr) || !filter) {
      return Status::Error("cannot create the filter (" + HexStatus(FAILED(hr) ? hr : E_FAIL) +
                           ")");
    }
    HostContext context{};
    context.category = job.category ? job.category : LowestColorFilterBit(filter.get());
    filter->SetHostContext(&context);
    if (job.settings) {
      hr = filter->SetSettings(job.settings->data(), job.settings->size(), FALSE);
      if (FAILED(hr))
        return Status::Error("the filter refused its settings (" + HexStatus(hr) + ")");
    }
  }
  out.threads = static_cast<int>(threads);

  // Bands are rows of tiles (tiles run row by row); a filter that may read anywhere, or
  // whose margin with a band would keep most of the bounds anyway, reads a whole copy.
  Bands bands;
  size_t columns = 1;
  while (columns < tiles.size() && tiles[columns].rect.top == tiles[0].rect.top) ++columns;
  const int32_t margin = ReadMargin(job.clsid, job.settings, 1.0);
  const int32_t boundsRows = bounds.bottom - bounds.top;
  std::optional<WholeCopy> whole;
  std::optional<BandedCopy> banded;
  if (!options.wholeCopy && margin >= 0 && int64_t{tile} + margin < boundsRows) {
    banded.emplace(image, FlipRow(bounds.top, image.height) + 1, tile, margin);
    bands.rows = &*banded;
    bands.banded = &*banded;
    for (size_t t = 0; t < tiles.size(); t += columns) bands.bandStart.push_back(t);
  } else {
    whole.emplace(image);
    bands.rows = &*whole;
    bands.bandStart.push_back(0);
  }
  bands.bandStart.push_back(tiles.size());
  out.banded = bands.banded != nullptr;

  Run run(options, tiles.size(), threads);
  // Runs on the last worker to reach the barrier, while the others wait.
  auto nextBand = [&]() noexcept {
    if (run.stopped() || bands.band + 1 >= bands.bandStart.size()) {
      bands.finished = true;
      return;
    }
    const size_t first = bands.bandStart[bands.band];
    bands.bandEnd = bands.bandStart[bands.band + 1];
    ++bands.band;
    if (bands.banded) {
      const RECT& r = tiles[first].rect;
      bands.banded->Begin(FlipRow(r.bottom - 1, image.height), FlipRow(r.top, image.height) + 1);
    }
    run.next.store(first);
  };
  std::barrier barrier(static_cast<std::ptrdiff_t>(threads), nextBand);
  const bool selected = options.selection != nullptr;
  if (threads == 1) {
    Work(0, filters[0].get(), job, image, &selection, selected, bounds, tiles, options, run, bands,
         barrier);
  } else {
    std::vector<std::thread> workers;
    for (size_t w = 0; w < threads; ++w) {
      workers.emplace_back([&, w] {
        Work(w, filters[w].get(), job, image, &selection, selected, bounds, tiles, options, run,
             bands, barrier);
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  if (banded && banded->strayed()) {
    out.strayed = true;
    out.handBacks = run.handBacks.load();
    out.status = E_UNEXPECTED;
    return Status::Error("the filter read or changed the picture beyond its margin of " +
                         std::to_string(margin) + " rows");
  }
  out.handBacks = run.handBacks.load();
  out.status = run.status();
  if (run.status() != S_OK) return Status::Error(run.message());
  return {};
}

// ---- documents
// ---------------------------------------------------------------------------------------

bool ParseNumberList(const std::string& text, int32_t count, const std::string& what,
                     std::vector<int32_t>& out, std::string& error) {
  out.clear();
  std::vector<bool> chosen(static_cast<size_t>(std::max(count, 0)), false);
  const std::string range = count == 1 ? "0" : "0 to " + std::to_string(count - 1);
  for (const std::string& part : Split(text, ',')) {
    const size_t dash = part.find('-', 1);
    int32_t first = 0, last = 0;
    const bool ok = dash == std::string::npos ? ParseInteger(part, first) && (last = first, true)
                                              : ParseInteger(part.substr(0, dash), first) &&
                                                    ParseInteger(part.substr(dash + 1), last);
    if (!ok || first > last) {
      error = what + " takes N, A-B or a comma list of them, not '" + text + "'";
      return false;
    }
    if (first < 0 || last >= count) {
      error = what + " " + part + ": the file has " + std::to_string(count) + " (" + range + ")";
      return false;
    }
    for (int32_t i = first; i <= last; ++i) chosen[static_cast<size_t>(i)] = true;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (chosen[static_cast<size_t>(i)]) out.push_back(i);
  }
  return true;
}

namespace {

struct AlphaSelectionRow {
  uint8_t clsidByte;  // PluginClsid(xx)
  const char* word;
};
constexpr AlphaSelectionRow kAlphaSelectionFilters[] = {
    {0x21, "BMPShadowCF"},
};

bool Opaque(const Image& image) {
  for (const Pixel64& p : image.pixels) {
    if (p.alpha != 65535) return false;
  }
  return true;
}

std::vector<int32_t> AllBelow(int32_t count) {
  std::vector<int32_t> all;
  for (int32_t i = 0; i < count; ++i) all.push_back(i);
  return all;
}

}  // namespace

bool TakesAlphaAsSelection(const CLSID& clsid) {
  for (const AlphaSelectionRow& row : kAlphaSelectionFilters) {
    if (PluginClsid(row.clsidByte) == clsid) return true;
  }
  return false;
}

Status ApplyToDocument(const ColorFilterJob& job, Document& document, const ApplyOptions& options,
                       const DocumentChoice& choice, int* pictures) {
  if (pictures) *pictures = 0;
  const std::vector<int32_t> frames =
      choice.frames.empty() ? AllBelow(document.frameCount()) : choice.frames;
  const std::vector<int32_t> layers =
      choice.layers.empty() ? AllBelow(document.layerCount()) : choice.layers;
  const size_t total = frames.size() * layers.size();
  const bool alphaShape = !options.selection && TakesAlphaAsSelection(job.clsid);
  size_t done = 0;
  for (int32_t f : frames) {
    for (int32_t l : layers) {
      if (f < 0 || f >= document.frameCount() || l < 0 || l >= document.layerCount()) {
        return Status::Error("frame " + std::to_string(f) + ", layer " + std::to_string(l) +
                             " is not in the document");
      }
      Image& image = document.frames[static_cast<size_t>(f)].layers[static_cast<size_t>(l)];
      ApplyOptions one = options;
      if (options.progress) {
        one.progress = [&options, done, total](double fraction) {
          return options.progress((static_cast<double>(done) + fraction) /
                                  static_cast<double>(total));
        };
      }
      Selection shape(0, 0);
      if (alphaShape && !Opaque(image)) {
        shape = Selection::FromAlpha(image);
        one.selection = &shape;
      }
      Status status = ApplyColorFilter(job, image, one);
      if (!status.ok) {
        if (total == 1) return status;
        return Status::Error("frame " + std::to_string(f) + ", layer " + std::to_string(l) + ": " +
                             status.message);
      }
      ++done;
      if (pictures) *pictures = static_cast<int>(done);
    }
  }
  // What the filter runs freed (the selection's and regions' buffers, scattered through
  // memory the import's frame buffer left) goes back to the system, so that the export's
  // frame buffer is not laid beside those scraps.
  ReturnFreedPictureMemory();
  return {};
}

// ---- selections and pictures
// ----------------------------------------------------------------------------

bool ParseSelection(const std::string& text, int32_t width, int32_t height, Selection& out,
                    std::string& error) {
  const size_t colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  const std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (kind == "mask" && colon != std::string::npos) {
    Image mask;
    if (!ReadPicture(rest, mask, error)) return false;
    if (mask.width != width || mask.height != height) {
      error = "the mask " + rest + " is " + std::to_string(mask.width) + "x" +
              std::to_string(mask.height) + ", the image " + std::to_string(width) + "x" +
              std::to_string(height);
      return false;
    }
    out = Selection::FromMaskImage(mask);
    return true;
  }
  if ((kind == "rect" || kind == "ellipse") && colon != std::string::npos) {
    const std::vector<std::string> parts = Split(rest, ',');
    int32_t v[4];
    bool ok = parts.size() == 4;
    for (size_t i = 0; ok && i < 4; ++i) ok = ParseInteger(parts[i], v[i]);
    if (!ok || v[2] <= 0 || v[3] <= 0) {
      error = "--select " + kind + ": takes X,Y,W,H with a positive width and height, not '" +
              rest + "'";
      return false;
    }
    const RECT rect{v[0], v[1],
                    static_cast<int32_t>(std::min<int64_t>(int64_t{v[0]} + v[2], INT32_MAX)),
                    static_cast<int32_t>(std::min<int64_t>(int64_t{v[1]} + v[3], INT32_MAX))};
    out = kind == "rect" ? Selection::Rectangle(width, height, rect)
                         : Selection::Ellipse(width, height, rect);
    return true;
  }
  error = "--select takes rect:X,Y,W,H, ellipse:X,Y,W,H or mask:FILE, not '" + text + "'";
  return false;
}

bool ReadPicture(const std::string& path, Image& out, std::string& error) {
  // Every format, PNG too, is read through its import filter (the first frame, its layers
  // composited), so 16-bit samples and gamma are read as the format's filter reads them.
  Status status = EnsurePluginsRegistered();
  Document document;
  if (status.ok) status = ImportFile(path, ImportOptions{}, document);
  if (status.ok && document.frameCount() == 0) status = Status::Error(path + ": no picture in it");
  if (!status.ok) {
    error = status.message;
    return false;
  }
  out = std::move(document).Composite(0);
  return true;
}

bool HasFinerSamples(const Image& image) {
  for (const Pixel64& p : image.pixels) {
    if (p.red % 257 || p.green % 257 || p.blue % 257 || p.alpha % 257) return true;
  }
  return false;
}

bool WritePicture(const std::string& path, const Image& image, std::string& error,
                  bool sixteenBits) {
  // 8-bit pictures go to PNG directly; finer ones through the PNG export filter, which
  // keeps 16 bits a channel.
  const bool png = CanonicalExtension(FileExtension(path)) == "png";
  if (png && !sixteenBits) return WritePngImage(path, image, error);
  ConvertOptions options;
  if (png) options.format = kBufferBGRA64;
  Status status = EnsurePluginsRegistered();
  if (status.ok) status = ExportFile(Document::SinglePicture(image), path, options);
  if (!status.ok) {
    error = status.message;
    return false;
  }
  return true;
}

}  // namespace kelv::host
