// Importing files through the import filters.
#include "host/import_driver.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/filter_status.h"
#include "host/format_detection.h"
#include "server/interface_ids.h"

namespace kelv::host {

// What the filter's ReadFrame reports through; progress of one call is mapped into the
// part [base, base + span] of the whole import.
class ImportSession::ProgressSink final : public IProgressSink {
 public:
  // With base 0.5 and span 0.25, a filter that is half done reports 0.625 of the import. The
  // meter's answer goes back to the filter; without a meter the filter is told to go on.
  HRESULT STDMETHODCALLTYPE Progress(float fraction) override {
    if (!meter) return S_OK;
    return meter->Report(base + span * fraction);
  }
  HRESULT STDMETHODCALLTYPE GetImportOptions(int32_t* out) override {
    if (!out) return E_POINTER;
    *out = optionsWord;
    return S_OK;
  }

  // Borrowed from the caller's ImportOptions and may be null, so it has to stay alive while the
  // session reads.
  ProgressMeter* meter = nullptr;
  int32_t optionsWord = 0;
  // The defaults map one call onto the whole range. ReadDocument narrows them for each frame and
  // layer.
  float base = 0.0f;
  float span = 1.0f;
};

ImportSession::ImportSession() : sink_(std::make_unique<ProgressSink>()) {}

// Closing here lets a session go out of scope at any point, including after an Open that failed
// halfway.
ImportSession::~ImportSession() {
  Close();
}

void ImportSession::Close() {
  // Some filters report a failure from Close even when all went well; nothing is lost
  // by closing a file that was only read, so the result is not a failure of the import.
  if (open_ && filter_) filter_->Close();
  open_ = false;
  filter_.reset();
}

// Cancellation is tested first because a filter stopped by the user also returns a failure, which
// would otherwise be reported as a damaged file.
Status ImportSession::Fail(const std::string& why, HRESULT status) const {
  if (options_.progress && options_.progress->cancelled()) return Status::Error("cancelled");
  return Status::Error(path_ + ": " + why + " (" + filterName_ + ": " + FilterStatusText(status) +
                       ")");
}

Status ImportSession::Open(IBitmapImportFilter* filter, const std::string& filterName,
                           const std::string& path, const ImportOptions& options) {
  // A session can be used for several files in turn. The previous file is closed and every
  // remembered result reset before anything can fail, so an early error does not leave the old
  // file's description behind.
  Close();
  path_ = path;
  filterName_ = filterName;
  options_ = options;
  sink_->meter = options.progress;
  sink_->optionsWord = options.optionsWord;
  info_ = DocumentInfo{};
  settings_ = SettingList();
  counterpart_.reset();
  if (!filter) return Status::Error(path + ": no import filter");

  // These checks come before the filter is called so that a missing, unreadable or directory path
  // gets the system's own reason instead of a message about a damaged file.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Status::Error(path + ": " + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Status::Error(path + ": is a folder, not a file");
  // stat succeeds on a file the user may not read; opening it for a moment shows whether reading
  // is permitted.
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    return Status::Error(path + ": " + std::strerror(errno));
  }
  // The filter is given the name prepared here, while messages keep using path_, the name the
  // caller knows.
  Status linked = filterPath_.Prepare(path);
  if (!linked.ok) return linked;

  // The session holds a reference of its own, because the caller's may end first: OpenWith drops
  // its pointer as soon as this method returns.
  filter->AddRef();
  filter_ = ComPtr<IBitmapImportFilter>(filter);
  std::u16string wide = filterPath_.wide();
  HRESULT hr = filter_->Open(reinterpret_cast<LPCWSTR>(wide.c_str()));
  // E_NOTIMPL is tested before the general failure so that an unfinished filter is not blamed on
  // the file. The filter is released without Close, since it never opened anything.
  if (hr == E_NOTIMPL) {
    filter_.reset();
    return Fail(filterName_ + " is not implemented yet", hr);
  }
  if (IsFilterFailure(hr)) {
    filter_.reset();
    return Fail("cannot be read: damaged, or not in this format", hr);
  }
  // From here on the filter has a file open. The error returns below leave it that way, and the
  // next Close or the destructor closes it.
  open_ = true;

  int32_t documentClass = 0;
  hr = filter_->GetDocumentClass(&documentClass);
  if (IsFilterFailure(hr)) return Fail("cannot tell its document class", hr);
  // Any value other than 2 counts as class 1, so the rest of the host meets just these two.
  documentClass_ = documentClass == 2 ? 2 : 1;

  DocumentInfo info{};
  hr = filter_->GetInfo(&info);
  // At this point the filter did open the file, so E_NOTIMPL means a variant of the format that it
  // does not handle.
  if (hr == E_NOTIMPL) return Fail("holds a kind of picture the filter does not read", hr);
  if (IsFilterFailure(hr)) return Fail("cannot be described: damaged or unsupported", hr);
  // Stored before the check because CheckInfo examines info_, not the local copy.
  info_ = info;
  Status valid = CheckInfo();
  if (!valid.ok) return valid;

  SettingValue* values = nullptr;
  uint32_t count = 0;
  // Settings are optional: a filter that has none to give leaves the list empty and the import
  // goes on.
  if (!IsFilterFailure(filter_->GetSettings(&values, &count)) && values) {
    settings_ = SettingList(values, count);
  }
  CLSID counterpart{};
  // Also optional; counterpart_ stays empty when the filter names none.
  if (!IsFilterFailure(filter_->GetCounterpart(&counterpart))) counterpart_ = counterpart;
  return {};
}

// Checks what the filter claims before any buffer is sized from it. The order matters: the format
// must be known before its bits are used, and the sizes positive before they are cast to unsigned.
Status ImportSession::CheckInfo() const {
  const DocumentInfo& i = info_;
  auto unusable = [&](const std::string& what) {
    return Status::Error(path_ + ": " + filterName_ + " reports " + what);
  };
  if (!IsHostFormat(i.format)) return unusable("buffer format " + std::to_string(i.format));
  if (i.width <= 0 || i.height <= 0) {
    return unusable("a picture of " + std::to_string(i.width) + " x " + std::to_string(i.height) +
                    " pixels");
  }
  // The products are taken in 64 bits, since 70000 x 70000 already exceeds 32. Pixels and bytes
  // have separate limits because the bytes also depend on the format's depth.
  if (uint64_t(i.width) * uint64_t(i.height) > kMaxPixels ||
      uint64_t(BufferStride(BufferFormatBits(i.format), uint32_t(i.width))) * uint64_t(i.height) >
          kMaxFrameBytes) {
    return Status::Error(path_ + ": picture too large (" + std::to_string(i.width) + " x " +
                         std::to_string(i.height) + " pixels)");
  }
  if (i.frameCount < 1 || i.layerCount < 1) {
    return unusable(std::to_string(i.frameCount) + " frames of " + std::to_string(i.layerCount) +
                    " layers");
  }
  // All frames and layers are held as host images at once.
  if (uint64_t(i.frameCount) * uint64_t(i.layerCount) * uint64_t(i.width) * uint64_t(i.height) >
      4 * kMaxPixels) {
    return Status::Error(path_ + ": document too large (" + std::to_string(i.frameCount) +
                         " frames of " + std::to_string(i.layerCount) + " layers, " +
                         std::to_string(i.width) + " x " + std::to_string(i.height) + ")");
  }
  // ReadFrame sizes its palette from this count, and a negative one would turn into a huge size
  // when cast.
  if (i.paletteColors < 0 || i.paletteColors > 65536) {
    return unusable("a palette of " + std::to_string(i.paletteColors) + " colours");
  }
  return {};
}

Status ImportSession::ReadFrameInfo(int32_t frame, FrameInfo& out) {
  // Cleared first so that fields the filter leaves alone read as zero.
  out = FrameInfo{};
  if (!open_) return Status::Error("no file is open");
  HRESULT hr = filter_->GetFrameInfo(frame, &out);
  if (IsFilterFailure(hr)) return Fail("cannot describe frame " + std::to_string(frame), hr);
  // Forces an end on the 40-character name, whatever the filter wrote into it.
  out.name[39] = 0;
  return {};
}

Status ImportSession::ReadLayerInfo(int32_t layer, LayerProperties& out, bool* reported) {
  if (!open_) return Status::Error("no file is open");
  // The structure starts with the host's defaults, so a filter without layer information, or one
  // that fills only some fields, still yields usable properties.
  LayerInfo info = ToLayerInfo(LayerProperties{});
  HRESULT hr = filter_->GetLayerInfo(layer, &info);
  // Lets a caller tell a filter that answered from one that does not implement the call, since
  // both end in success and filled properties.
  if (reported) *reported = hr != E_NOTIMPL;
  if (hr != E_NOTIMPL && IsFilterFailure(hr)) {
    return Fail("cannot describe layer " + std::to_string(layer), hr);
  }
  info.name[39] = 0;
  out = FromLayerInfo(info);
  return {};
}

Status ImportSession::ReadFrame(int32_t frame, int32_t layer, FrameBuffer& out) {
  if (!open_) return Status::Error("no file is open");
  // Sized from the description checked in Open, not from anything the caller passes.
  Status allocated = out.Allocate(info_.format, info_.width, info_.height);
  if (!allocated.ok) return Status::Error(path_ + ": " + allocated.message);
  // The caller may reuse one buffer for many frames, so the palette of the previous one is
  // removed; for direct colour formats it stays empty and the filter gets a null pointer.
  out.palette.clear();
  void* palette = nullptr;
  if (IsIndexedFormat(info_.format)) {
    // Room for every colour the filter may write and every index a pixel can hold;
    // entries the file leaves out read as opaque black.
    size_t entries =
        std::max<size_t>(static_cast<size_t>(info_.paletteColors), AddressableColors(info_.format));
    out.palette.assign(entries, PaletteEntry{0, 0, 0, 255});
    palette = out.palette.data();
  }
  HRESULT hr = filter_->ReadFrame(sink_.get(), frame, layer, out.bytes.data(),
                                  static_cast<int32_t>(out.bytes.size()), palette);
  if (IsFilterFailure(hr)) {
    // The position is worth naming only when there is more than one picture to confuse it with.
    std::string where =
        info_.frameCount > 1 || info_.layerCount > 1
            ? " in frame " + std::to_string(frame) + ", layer " + std::to_string(layer)
            : "";
    return Fail("damaged or truncated pixel data" + where, hr);
  }
  return {};
}

// Needs a successful Open. Layers are described first, then each frame is read layer by layer; on
// failure out is left partly filled and should be discarded.
Status ImportSession::ReadDocument(Document& out) {
  if (!open_) return Status::Error("no file is open");
  out = Document{};
  out.width = info_.width;
  out.height = info_.height;
  // A file without a usable resolution gets 75 dots per inch in that direction; the two directions
  // are decided separately.
  out.dpiX = info_.dpiX > 0 ? info_.dpiX : 75;
  out.dpiY = info_.dpiY > 0 ? info_.dpiY : 75;
  out.firstFrame = info_.firstFrame;
  out.frameDuration = info_.frameDuration;
  out.flags = info_.flags;
  out.documentClass = documentClass_;
  out.sourceFormat = info_.format;
  out.sourcePaletteColors = info_.paletteColors;

  out.layers.resize(static_cast<size_t>(info_.layerCount));
  for (int32_t l = 0; l < info_.layerCount; ++l) {
    Status status = ReadLayerInfo(l, out.layers[static_cast<size_t>(l)]);
    if (!status.ok) return status;
  }
  // Each layer of each frame counts as an equal part of the progress.
  const float parts = static_cast<float>(info_.frameCount) * static_cast<float>(info_.layerCount);
  // One buffer serves every read. This works because DecodeFrame turns its contents into the
  // layer's image before the next read overwrites them.
  FrameBuffer buffer;
  for (int32_t f = 0; f < info_.frameCount; ++f) {
    FrameInfo frameInfo;
    Status status = ReadFrameInfo(f, frameInfo);
    if (!status.ok) return status;
    Frame frame;
    frame.duration = frameInfo.duration;
    size_t length = 0;
    while (length < 40 && frameInfo.name[length] != 0) ++length;
    frame.name.assign(frameInfo.name, length);
    frame.layers.resize(static_cast<size_t>(info_.layerCount));
    for (int32_t l = 0; l < info_.layerCount; ++l) {
      // With 4 frames of 2 layers there are 8 parts; frame 1, layer 0 starts at 2 / 8 = 0.25 and
      // covers 0.125.
      sink_->base = (static_cast<float>(f) * static_cast<float>(info_.layerCount) + l) / parts;
      sink_->span = 1.0f / parts;
      status = ReadFrame(f, l, buffer);
      if (!status.ok) return status;
      // Decoding errors do not come from the filter, so they get the path but no filter status.
      status = DecodeFrame(buffer, frame.layers[static_cast<size_t>(l)]);
      if (!status.ok) return Status::Error(path_ + ": " + status.message);
    }
    out.frames.push_back(std::move(frame));
  }
  // Restores the full range, so that a later direct call of ReadFrame reports from 0 to 1 again.
  sink_->base = 0.0f;
  sink_->span = 1.0f;
  return {};
}

namespace {

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// characters stay intact.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string FileExtension(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  // The dot must come after the first character of the file name. "a.b/file" and "dir/.png"
  // therefore have no extension, while "dir/x.tar.GZ" gives "gz".
  if (dot == std::string::npos || dot <= start) return {};
  return Lower(path.substr(dot + 1));
}

Status ListFileFilters(PluginKindName kind, std::vector<PluginDescription>& out) {
  out.clear();
  std::vector<RegisteredPlugin> plugins;
  Status status = ListRegisteredPlugins(plugins);
  if (!status.ok) return status;
  for (const RegisteredPlugin& plugin : plugins) {
    PluginDescription description;
    // A plugin that cannot be described is left out instead of failing the list, so one broken
    // registration does not block the others.
    if (!DescribePlugin(plugin, description).ok || description.kind != kind) continue;
    out.push_back(std::move(description));
  }
  return {};
}

Status FindFileFilter(PluginKindName kind, const std::string& path, PluginDescription& out) {
  std::vector<PluginDescription> filters;
  Status status = ListFileFilters(kind, filters);
  if (!status.ok) return status;
  const std::string ext = CanonicalExtension(FileExtension(path));
  std::string known;
  for (const PluginDescription& filter : filters) {
    // Both sides are made canonical, so different spellings of one extension can match. The test
    // for an empty ext keeps a file without an extension from matching a filter that declares
    // none.
    if (!ext.empty() && CanonicalExtension(filter.typeExtension) == ext) {
      out = filter;
      return {};
    }
    // Each entry is searched for with its leading space and its comma, so "tif" is not taken as
    // present because "tiff" is. Several filters for one extension are listed once.
    if (known.find(" " + filter.typeExtension + ",") == std::string::npos &&
        !filter.typeExtension.empty()) {
      known += " " + filter.typeExtension + ",";
    }
  }
  // Removes the comma after the last entry: " bmp, gif," becomes " bmp, gif".
  if (!known.empty()) known.pop_back();
  const char* direction = kind == PluginKindName::kImport ? "import" : "export";
  std::string what = ext.empty()
                         ? "has no extension to choose an " + std::string(direction) + " filter by"
                         : ": no " + std::string(direction) + " filter for '." + ext + "'";
  std::string separator = ext.empty() ? " " : "";
  return Status::Error(path + separator + what +
                       (known.empty() ? " (none is registered)" : " (known:" + known + ")"));
}

namespace {

// The importer for path: the one of the format its first bytes show, else the one of
// its extension.
Status ChooseImporter(const std::string& path, PluginDescription& out) {
  // Content goes before the name, so a GIF file called "x.png" gets the GIF importer. If no
  // registered importer handles the detected format, the extension still decides.
  const std::string content = ExtensionOfContent(path);
  if (!content.empty()) {
    std::vector<PluginDescription> filters;
    Status status = ListFileFilters(PluginKindName::kImport, filters);
    if (!status.ok) return status;
    for (const PluginDescription& filter : filters) {
      if (CanonicalExtension(filter.typeExtension) == content) {
        out = filter;
        return {};
      }
    }
  }
  return FindFileFilter(PluginKindName::kImport, path, out);
}

Status OpenWith(const PluginDescription& description, const std::string& path,
                const ImportOptions& options, ImportSession& session) {
  ComPtr<IBitmapImportFilter> filter;
  // Failures up to this point concern the plugin, not the file, and are reported as such; the
  // session is not touched until the filter exists.
  HRESULT hr =
      CreatePlugin(description.registration.clsid, IID_IBitmapImportFilter, filter.put_void());
  if (hr == E_NOTIMPL) {
    return Status::Error(path + ": " + description.name + " is not implemented yet");
  }
  if (FAILED(hr)) {
    return Status::Error("cannot create " + description.registration.progId + " (" +
                         FilterStatusText(hr) + ")");
  }
  return session.Open(filter.get(), description.name, path, options);
}

}  // namespace

Status OpenImportFile(const std::string& path, const ImportOptions& options, ImportSession& session,
                      PluginDescription* filterOut) {
  PluginDescription description;
  Status status = ChooseImporter(path, description);
  // Once an importer has been chosen its result is final: if it cannot open the file, its error is
  // returned and no other importer is tried.
  if (status.ok) {
    if (filterOut) *filterOut = description;
    return OpenWith(description, path, options, session);
  }
  // Neither the content nor the name tells the format: every importer tries to open it,
  // as a host offering "all files" does.
  struct stat st;
  // For a missing file or a folder, trying every filter would be pointless, and the first status
  // already tells why no importer was chosen.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return status;
  std::vector<PluginDescription> filters;
  if (!ListFileFilters(PluginKindName::kImport, filters).ok) return status;
  for (const PluginDescription& filter : filters) {
    // The same session is used for each try, because Open begins by closing and resetting what the
    // failed one left behind.
    if (OpenWith(filter, path, options, session).ok) {
      if (filterOut) *filterOut = filter;
      return {};
    }
  }
  // Reports why no importer could be chosen, which tells the user more than the complaint of
  // whichever filter came last.
  return status;
}

}  // namespace kelv::host
