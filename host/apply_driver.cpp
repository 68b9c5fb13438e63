// The color filter driver: regions, threads, buffers and merging; settings copies and
// the command line's values.
#include "host/apply_driver.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "host/canvas_frame.h"
#include "host/file_conversion.h"
#include "host/import_driver.h"
#include "host/page_site.h"
#include "server/interface_ids.h"
#include "win32/crt.h"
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

bool ParseReal(const std::string& text, double& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != 0 || end == text.c_str() || !std::isfinite(value)) return false;
  out = value;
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FormatReal(double value) {
  char text[64];
  // Whole numbers as they are written ("7200", not "7.2e+03").
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof(text), "%.0f", value);
    return text;
  }
  std::snprintf(text, sizeof(text), "%.17g", value);
  // The shortest form that reads back to the same value.
  for (int digits = 1; digits <= 17; ++digits) {
    char shorter[64];
    std::snprintf(shorter, sizeof(shorter), "%.*g", digits, value);
    if (std::strtod(shorter, nullptr) == value) return shorter;
  }
  return text;
}

// The lowest color filter category bit of a filter.
uint32_t LowestColorFilterBit(IBitmapColorFilter* filter) {
  uint32_t flags = 0, documents = 0;
  if (FAILED(filter->GetPluginType(&flags, &documents))) return 0;
  const uint32_t bits = flags & kCategoryColorFilterMask;
  return bits & (~bits + 1);
}

}  // namespace

// ---- SettingList
// -----------------------------------------------------------------------------------

SettingList::SettingList(const SettingValue* values, uint32_t count)
    : values_(values, values + (values ? count : 0)),
      bytes_(values_.size()),
      texts_(values_.size()) {
  for (size_t i = 0; i < values_.size(); ++i) {
    const SettingValue& v = values_[i];
    if (v.type == kSettingBytes && v.bytes.data && v.bytes.count > 0) {
      bytes_[i].assign(v.bytes.data, v.bytes.data + v.bytes.count);
    } else if (v.type == kSettingText && v.text.chars) {
      texts_[i].assign(v.text.chars, v.text.chars + v.text.count);
    }
  }
  Rebind();
}

SettingList::SettingList(const SettingList& other)
    : values_(other.values_), bytes_(other.bytes_), texts_(other.texts_) {
  Rebind();
}

SettingList& SettingList::operator=(const SettingList& other) {
  if (this != &other) {
    values_ = other.values_;
    bytes_ = other.bytes_;
    texts_ = other.texts_;
    Rebind();
  }
  return *this;
}

void SettingList::Rebind() {
  for (size_t i = 0; i < values_.size(); ++i) {
    SettingValue& v = values_[i];
    if (v.type == kSettingBytes) {
      v.bytes.count = static_cast<uint32_t>(bytes_[i].size());
      v.bytes.data = bytes_[i].empty() ? nullptr : bytes_[i].data();
    } else if (v.type == kSettingText) {
      v.text.count = static_cast<uint32_t>(texts_[i].size());
      v.text.chars = texts_[i].data();  // null-terminated by std::u16string
    }
  }
}

bool SettingList::SetFromText(size_t index, const std::string& text, std::string& error) {
  if (index >= values_.size()) {
    error = "setting " + std::to_string(index) + " does not exist (the plug-in has " +
            std::to_string(values_.size()) + (values_.size() == 1 ? " setting)" : " settings)");
    return false;
  }
  SettingValue& v = values_[index];
  const std::string name = "setting " + std::to_string(index);
  switch (v.type) {
    case kSettingInteger: {
      int32_t value = 0;
      if (!ParseInteger(text, value)) {
        error = name + " takes a whole number, not '" + text + "'";
        return false;
      }
      const bool ownRange =
          v.integer.value >= v.integer.minimum && v.integer.value <= v.integer.maximum;
      if (ownRange && (value < v.integer.minimum || value > v.integer.maximum)) {
        error = name + " must lie within " + std::to_string(v.integer.minimum) + ".." +
                std::to_string(v.integer.maximum) + ", not " + text;
        return false;
      }
      v.integer.value = value;
      return true;
    }
    case kSettingReal: {
      double value = 0;
      if (!ParseReal(text, value)) {
        error = name + " takes a number, not '" + text + "'";
        return false;
      }
      const bool ownRange = v.real.value >= v.real.minimum && v.real.value <= v.real.maximum;
      if (ownRange && (value < v.real.minimum || value > v.real.maximum)) {
        error = name + " must lie within " + FormatReal(v.real.minimum) + ".." +
                FormatReal(v.real.maximum) + ", not " + text;
        return false;
      }
      v.real.value = value;
      return true;
    }
    case kSettingSixIntegers: {
      const std::vector<std::string> parts = Split(text, ',');
      int32_t six[6];
      bool ok = parts.size() == 6;
      for (size_t i = 0; ok && i < 6; ++i) ok = ParseInteger(parts[i], six[i]);
      if (!ok) {
        error = name + " takes six whole numbers separated by commas, not '" + text + "'";
        return false;
      }
      std::copy(six, six + 6, v.six);
      return true;
    }
    case kSettingText:
      texts_[index] = kelv::Utf8ToWide(text);
      Rebind();
      return true;
    case kSettingBytes: {
      std::vector<uint8_t> bytes;
      bool ok = text.size() % 2 == 0;
      for (size_t i = 0; ok && i < text.size(); i += 2) {
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        ok = high >= 0 && low >= 0;
        if (ok) bytes.push_back(static_cast<uint8_t>(high * 16 + low));
      }
      if (!ok) {
        error = name + " takes hexadecimal byte pairs, not '" + text + "'";
        return false;
      }
      bytes_[index] = std::move(bytes);
      Rebind();
      return true;
    }
    default:
      error = name + " is empty and takes no value";
      return false;
  }
}

bool SettingList::SetColour(size_t first, const Pixel64& colour, std::string& error) {
  const std::string name = "setting " + std::to_string(first);
  if (first >= values_.size() || values_.size() - first < 4) {
    error = name + " starts no colour: a colour takes four settings (red, green, blue, alpha) " +
            "and the plug-in has " + std::to_string(values_.size()) +
            (values_.size() == 1 ? " setting" : " settings");
    return false;
  }
  for (size_t i = first; i < first + 4; ++i) {
    if (values_[i].type != kSettingInteger) {
      error = name + " starts no colour: setting " + std::to_string(i) +
              " is not a whole number (a colour takes four whole-number settings)";
      return false;
    }
  }
  // Checked on a copy first, so that a refusal changes nothing.
  SettingList trial(*this);
  const uint16_t channels[4] = {colour.red, colour.green, colour.blue, colour.alpha};
  for (size_t i = 0; i < 4; ++i) {
    if (!trial.SetFromText(first + i, std::to_string(channels[i]), error)) return false;
  }
  *this = trial;
  return true;
}

bool SettingList::ApplyOverride(const std::string& assignment, std::string& error) {
  const size_t equals = assignment.find('=');
  int32_t index = -1;
  if (equals == std::string::npos || !ParseInteger(assignment.substr(0, equals), index) ||
      index < 0) {
    error = "--set takes INDEX=VALUE with a setting number, not '" + assignment + "'";
    return false;
  }
  const std::string value = assignment.substr(equals + 1);
  if (!value.empty() && value[0] == '#') {
    Pixel64 colour{};
    if (!ParseColour(value, colour, error)) {
      error = "setting " + std::to_string(index) + ": " + error;
      return false;
    }
    return SetColour(static_cast<size_t>(index), colour, error);
  }
  return SetFromText(static_cast<size_t>(index), value, error);
}

std::string SettingList::ValueText(const SettingValue& v) {
  switch (v.type) {
    case kSettingInteger:
      return std::to_string(v.integer.value);
    case kSettingReal:
      return FormatReal(v.real.value);
    case kSettingSixIntegers: {
      std::string text;
      for (int i = 0; i < 6; ++i) text += (i ? "," : "") + std::to_string(v.six[i]);
      return text;
    }
    case kSettingText:
      return v.text.chars ? kelv::WideToUtf8(std::u16string_view(v.text.chars, v.text.count)) : "";
    case kSettingBytes: {
      std::string text;
      char pair[3];
      for (uint32_t i = 0; v.bytes.data && i < v.bytes.count; ++i) {
        std::snprintf(pair, sizeof(pair), "%02x", v.bytes.data[i]);
        text += pair;
      }
      return text;
    }
  }
  return "";
}

namespace {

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

// ---- readable settings
// -------------------------------------------------------------------------------

namespace {

constexpr uint32_t kBandCountRecord = 0;
constexpr uint32_t kFirstBandRecord = 2;
constexpr int32_t kMostBands = 16;
constexpr uint32_t kBandRecords = kFirstBandRecord + 4 * kMostBands;  // 66
constexpr int kFillModeCount = 6;

// Lower case without spaces, hyphens and underscores.
std::string Folded(const std::string& text) {
  std::string folded;
  for (char c : text) {
    if (c == ' ' || c == '-' || c == '_') continue;
    folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return folded;
}

// The short name of a mode: its name's first word in lower case ("keep").
std::string ShortFillName(int mode) {
  std::string name = FillModeName(mode);
  name = name.substr(0, name.find(' '));
  return Folded(name);
}

std::string OfferedModes(uint32_t mask) {
  std::string text;
  for (int mode = 0; mode < kFillModeCount; ++mode) {
    if (!(mask & (1u << mode))) continue;
    text += (text.empty() ? "" : ", ") + ShortFillName(mode) + " (" + std::to_string(mode) + ")";
  }
  return text.empty() ? "none" : text;
}

}  // namespace

bool HasColourBands(const SettingList& settings) {
  if (settings.size() < kBandRecords) return false;
  for (uint32_t i = 0; i < kBandRecords; ++i) {
    if (settings[i].type != kSettingInteger) return false;
  }
  const SettingValue& count = settings[kBandCountRecord];
  return count.integer.minimum == 2 && count.integer.maximum == kMostBands;
}

bool ApplyBandOverride(SettingList& settings, const std::string& assignment, std::string& error) {
  const size_t equals = assignment.find('=');
  int32_t band = 0;
  if (equals == std::string::npos || !ParseInteger(assignment.substr(0, equals), band)) {
    error = "--band takes K=#RRGGBB[AA] with a band number, not '" + assignment + "'";
    return false;
  }
  if (band < 1 || band > kMostBands) {
    error = "--band: the bands are numbered 1 to " + std::to_string(kMostBands) + ", not " +
            std::to_string(band);
    return false;
  }
  if (!HasColourBands(settings)) {
    error = "--band: the plug-in has no colour bands (only the gradients have)";
    return false;
  }
  const std::string value = assignment.substr(equals + 1);
  Pixel64 colour{};
  if (!ParseColour(value, colour, error)) {
    error = "--band " + std::to_string(band) + ": " + error;
    return false;
  }
  SettingList trial(settings);
  const size_t first = kFirstBandRecord + 4 * static_cast<size_t>(band - 1);
  if (!trial.SetColour(first, colour, error)) return false;
  if (trial[kBandCountRecord].integer.value < band &&
      !trial.SetFromText(kBandCountRecord, std::to_string(band), error)) {
    return false;
  }
  settings = trial;
  return true;
}

int ParseFillMode(const std::string& text) {
  int32_t number = -1;
  if (ParseInteger(text, number)) return number >= 0 && number < kFillModeCount ? number : -1;
  const std::string folded = Folded(text);
  if (folded.empty()) return -1;
  for (int mode = 0; mode < kFillModeCount; ++mode) {
    if (folded == Folded(FillModeName(mode)) || folded == ShortFillName(mode)) return mode;
  }
  return -1;
}

bool ApplyFillOverride(SettingList& settings, const FillRecords& fill, const std::string& text,
                       std::string& error) {
  const size_t comma = text.find(',');
  const std::string modeText = text.substr(0, comma);
  const int mode = ParseFillMode(modeText);
  if (mode < 0) {
    error = "--fill takes MODE[,#RRGGBB[AA]] with MODE one of " + OfferedModes(fill.choiceMask) +
            ", not '" + modeText + "'";
    return false;
  }
  if (!(fill.choiceMask & (1u << mode))) {
    error = "--fill: the fill choice offers " + OfferedModes(fill.choiceMask) + ", not " +
            ShortFillName(mode) + " (" + std::to_string(mode) + ")";
    return false;
  }
  if (fill.first >= settings.size() || settings.size() - fill.first < 5) {
    error = "--fill: the fill choice's records are not in the settings";
    return false;
  }
  SettingList trial(settings);
  if (!trial.SetFromText(fill.first, std::to_string(mode), error)) return false;
  if (comma != std::string::npos) {
    Pixel64 colour{};
    if (!ParseColour(text.substr(comma + 1), colour, error)) {
      error = "--fill: " + error;
      return false;
    }
    if (!trial.SetColour(fill.first + 1, colour, error)) return false;
  }
  settings = trial;
  return true;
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

void Work(size_t worker, IBitmapColorFilter* filter, const ColorFilterJob& job, const Image& source,
          Image& target, Selection* selection, const RECT& bounds, const std::vector<Tile>& tiles,
          const ApplyOptions& options, Run& run) {
  Canvas canvas(source, target);
  canvas.SetSelection(selection);
  canvas.SetColors(options.colors);
  canvas.SetProgressHandler([&run, worker](float f) { return run.Report(worker, f); });
  std::vector<Pixel64> buffer;
  while (!run.stopped()) {
    const size_t index = run.next.fetch_add(1);
    if (index >= tiles.size()) break;
    const RECT& r = tiles[index].rect;
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    buffer.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Pixel64{});
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        // Margins may reach past the image: nothing there, and nothing selected.
        const int32_t row = FlipRow(r.top + y, source.height);
        if (!source.contains(r.left + x, row)) continue;
        const Pixel64& s = source.at(r.left + x, row);
        buffer[static_cast<size_t>(y) * width + x] =
            Pixel64{s.blue, s.green, s.red, canvas.CoverageAt(r.left + x, row)};
      }
    }
    FilterRegion region{};
    region.left = r.left;
    region.top = r.top;
    region.right = r.right;
    region.bottom = r.bottom;
    region.format = kPixelFormat64;
    region.pixels = buffer.data();
    region.boundsLeft = bounds.left;
    region.boundsTop = bounds.top;
    region.boundsRight = bounds.right;
    region.boundsBottom = bounds.bottom;
    region.scale = 1.0;
    region.resultCode = kResultFiltered;
    const HRESULT hr = filter->Apply(&canvas, &region, job.flags);
    if (FAILED(hr)) {
      if (hr == E_ABORT && run.stopped()) break;  // our own cancel, already recorded
      run.Fail(hr, "the filter failed with " + HexStatus(hr) + " on the region " + RectText(r));
      break;
    }
    if (!run.TileDone(worker)) break;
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

  const Image source = image;  // every region reads the picture as it was
  Run run(options, tiles.size(), threads);
  if (threads == 1) {
    Work(0, filters[0].get(), job, source, image, &selection, bounds, tiles, options, run);
  } else {
    std::vector<std::thread> workers;
    for (size_t w = 0; w < threads; ++w) {
      workers.emplace_back(Work, w, filters[w].get(), std::cref(job), std::cref(source),
                           std::ref(image), &selection, std::cref(bounds), std::cref(tiles),
                           std::cref(options), std::ref(run));
    }
    for (std::thread& worker : workers) worker.join();
  }
  out.handBacks = run.handBacks.load();
  out.status = run.status();
  if (run.status() != S_OK) return Status::Error(run.message());
  return {};
}

// ---- command-line values
// ---------------------------------------------------------------------------------

bool ParseColour(const std::string& text, Pixel64& out, std::string& error) {
  std::string hex = (!text.empty() && text[0] == '#') ? text.substr(1) : text;
  bool ok = hex.size() == 6 || hex.size() == 8;
  for (char c : hex) ok = ok && HexDigit(c) >= 0;
  if (!ok) {
    error = "a colour is RRGGBB or RRGGBBAA in hexadecimal, not '" + text + "'";
    return false;
  }
  auto byte = [&hex](size_t at) {
    return static_cast<uint8_t>(HexDigit(hex[at]) * 16 + HexDigit(hex[at + 1]));
  };
  out = Pixel64{Widen(byte(4)), Widen(byte(2)), Widen(byte(0)),
                hex.size() == 8 ? Widen(byte(6)) : uint16_t{65535}};
  return true;
}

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
  // PNG files are read here directly, anything else through the import filter of the
  // file's extension (the first frame, its layers composited).
  if (FileExtension(path) == "png") return ReadPngImage(path, out, error);
  Status status = EnsurePluginsRegistered();
  Document document;
  if (status.ok) status = ImportFile(path, ImportOptions{}, document);
  if (status.ok && document.frameCount() == 0) status = Status::Error(path + ": no picture in it");
  if (!status.ok) {
    error = status.message;
    return false;
  }
  out = document.Composite(0);
  return true;
}

bool WritePicture(const std::string& path, const Image& image, std::string& error) {
  if (FileExtension(path) == "png") return WritePngImage(path, image, error);
  Status status = EnsurePluginsRegistered();
  if (status.ok) status = ExportFile(Document::SinglePicture(image), path, ConvertOptions{});
  if (!status.ok) {
    error = status.message;
    return false;
  }
  return true;
}

}  // namespace kelv::host
