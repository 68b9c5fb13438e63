// The host's side of an import: choosing the filter for a file, opening it, reading the
// document description, the settings the filter fills, frame and layer information, and
// every frame and layer into buffers of the reported format and from there into a
// host document.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/apply_driver.h"
#include "host/buffer_convert.h"
#include "host/com_ptr.h"
#include "host/document.h"
#include "host/filter_path.h"
#include "host/plugin_catalog.h"
#include "host/progress_meter.h"
#include "server/host_interfaces.h"

namespace kelv::host {

// Bit 0 of the options word import filters ask for: do not apply the file's gamma.
constexpr int32_t kImportOptionNoGamma = 0x1;

struct ImportOptions {
  // The options word answered to GetImportOptions.
  int32_t optionsWord = 0;
  ProgressMeter* progress = nullptr;  // not owned; may be null
};

// One open file of one import filter. Close() (or destruction) closes it.
class ImportSession {
 public:
  ImportSession();
  ~ImportSession();
  ImportSession(const ImportSession&) = delete;
  ImportSession& operator=(const ImportSession&) = delete;

  // Opens path with the filter (which the session keeps a reference to) and reads the
  // document class, the information and the settings. filterName names the filter in
  // messages ("PNG Import"). Errors name the file and say why.
  Status Open(IBitmapImportFilter* filter, const std::string& filterName, const std::string& path,
              const ImportOptions& options = {});
  void Close();
  bool isOpen() const { return open_; }

  const std::string& path() const { return path_; }
  const std::string& filterName() const { return filterName_; }
  IBitmapImportFilter* filter() const { return filter_.get(); }
  const DocumentInfo& info() const { return info_; }
  int32_t documentClass() const { return documentClass_; }
  // The settings GetInfo filled (in the layout of the counterpart export filter).
  const SettingList& settings() const { return settings_; }
  // The counterpart export filter's class, when the filter names one.
  const std::optional<CLSID>& counterpart() const { return counterpart_; }

  Status ReadFrameInfo(int32_t frame, FrameInfo& out);
  // The layer's properties; a filter that knows no layers (E_NOTIMPL) gives the defaults
  // it filled, and reported is false.
  Status ReadLayerInfo(int32_t layer, LayerProperties& out, bool* reported = nullptr);
  // One frame and layer in the reported format, with the palette for indexed formats.
  Status ReadFrame(int32_t frame, int32_t layer, FrameBuffer& out);
  // Every frame and layer, with names, durations, layer properties and resolution.
  Status ReadDocument(Document& out);

 private:
  class ProgressSink;
  Status Fail(const std::string& why, HRESULT status) const;
  Status CheckInfo() const;

  ComPtr<IBitmapImportFilter> filter_;
  std::unique_ptr<ProgressSink> sink_;
  FilterPath filterPath_;
  std::string path_;
  std::string filterName_;
  ImportOptions options_;
  bool open_ = false;
  DocumentInfo info_{};
  int32_t documentClass_ = 1;
  SettingList settings_;
  std::optional<CLSID> counterpart_;
};

// The extension of a path in lower case, without the dot ("" for none).
std::string FileExtension(const std::string& path);

// The registered file filters of one kind (import or export), described.
Status ListFileFilters(PluginKindName kind, std::vector<PluginDescription>& out);
// The registered filter of that kind whose type extension is the path's; the error
// lists the extensions there are.
Status FindFileFilter(PluginKindName kind, const std::string& path, PluginDescription& out);

// Chooses the import filter by the path's extension, creates it and opens the file.
Status OpenImportFile(const std::string& path, const ImportOptions& options, ImportSession& session,
                      PluginDescription* filterOut = nullptr);

}  // namespace kelv::host
