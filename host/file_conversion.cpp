// File conversion between formats.
#include "host/file_conversion.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <climits>

#include "host/export_driver.h"
#include "host/filter_status.h"
#include "host/layer_records.h"
#include "host/setting_text.h"

namespace kelv::host {
namespace {

// What --set values of an export are checked against: the filter's rows, and for the
// ranges its rows do not give, the records its option page shows (a fresh object's, so
// that the page leaves the exporting object alone), else its own records. Records
// carried over from an import say no range of their own.
SettingGuide ExportGuide(IBitmapExportFilter* filter, const CLSID& clsid, const SettingList& own) {
  SettingGuide guide = SettingGuide::Of(filter);
  ComPtr<IPluginOptions> probe;
  SettingList shown;
  bool readable = false;
  // The page's records stand in only when they can be read and match own in number, because
  // settings are addressed by position. If creating, reading or matching fails, the guide falls
  // back to own, so a filter without a usable page still exports.
  if (SUCCEEDED(CreatePlugin(clsid, IID_IPluginOptions, probe.put_void())) && probe &&
      ReadFilterSettings(probe.get(), shown, readable).ok && readable &&
      shown.size() == own.size()) {
    guide.SetReference(shown);
  } else {
    guide.SetReference(own);
  }
  return guide;
}

// The last stage shared by WriteLikeSource, ConvertFile and ExportFile. The caller has already
// filled the report's importer and size fields; this adds the exporter, the chosen settings and
// the notes. The filter's settings are read, chosen and applied before WriteDocument, which writes
// with whatever the filter holds by then.
Status Export(const Document& document, const std::string& path, const ConvertOptions& options,
              const SettingList* imported, const std::optional<CLSID>& importCounterpart,
              ConvertReport& report, const std::vector<IUnknown*>* extraStreams = nullptr) {
  ComPtr<IBitmapExportFilter> filter;
  Status status = CreateExportFilter(path, filter, report.exporter);
  if (!status.ok) return status;
  const std::string& name = report.exporter.name;
  // An empty importCounterpart gives false, so a document without a source file takes the
  // exporter's own settings.
  report.counterparts =
      importCounterpart && *importCounterpart == report.exporter.registration.clsid;

  SettingList own;
  status = ReadExportSettings(filter.get(), own);
  if (!status.ok) return status;
  uint32_t caps[12] = {};
  filter->GetCapabilities(caps);
  // Records are carried over by index, so lists of different length cannot be matched: 12 imported
  // against 14 own leaves carried null, and the note below tells the user.
  const SettingList* carried =
      report.counterparts && imported && imported->size() == own.size() ? imported : nullptr;
  if (report.counterparts && !carried && imported) {
    report.notes.push_back("the settings of " + report.importer.name + " (" +
                           std::to_string(imported->size()) + ") do not fit " + name + " (" +
                           std::to_string(own.size()) + "); its own are used");
  }
  // Building the guide may create a second plugin object, so it is done only when there are
  // assignments. ChooseExportSettings consults the guide for nothing else.
  const SettingGuide guide =
      options.assignments.empty()
          ? SettingGuide()
          : ExportGuide(filter.get(), report.exporter.registration.clsid, own);
  status = ChooseExportSettings(own, carried, options, caps, name, report.exportSettings, &guide);
  if (!status.ok) return status;

  HRESULT hr = filter->ApplySettings(report.exportSettings.data(),
                                     static_cast<int32_t>(report.exportSettings.size()), 0);
  if (IsFilterFailure(hr)) {
    return Status::Error(name + " refuses the settings (" + FilterStatusText(hr) + ")");
  }
  filter->SetDocumentClass(document.documentClass);
  if (options.progress) options.progress->SetLabel("writing " + path);
  RenderObservations observed;
  status =
      WriteDocument(filter.get(), name, document, path, options.progress, extraStreams, &observed);
  // Finish comes before the status check so that the meter is also ended when writing failed.
  if (options.progress) options.progress->Finish();
  if (!status.ok) return status;
  if (std::string note = LossNote(name, document, observed); !note.empty()) {
    report.notes.push_back(std::move(note));
  }
  return {};
}

// With 3 layers, 0 to 2 are accepted; -1 or 3 returns the error with the document unchanged.
Status KeepOneLayer(Document& document, int32_t layer) {
  if (layer < 0 || layer >= document.layerCount()) {
    return Status::Error("--layer " + std::to_string(layer) + ": the file has " +
                         std::to_string(document.layerCount()) + " layer" +
                         (document.layerCount() == 1 ? "" : "s") + ", numbered from 0");
  }
  const size_t kept = static_cast<size_t>(layer);
  // The braces build the kept element before the assignment drops the old list, so it can be taken
  // from the very list being replaced. The next line does the same per frame, and relies on every
  // frame holding its layers in the order and number of document.layers.
  document.layers = {document.layers[kept]};
  for (Frame& frame : document.frames) frame.layers = {std::move(frame.layers[kept])};
  return {};
}

}  // namespace

Status ChooseExportSettings(const SettingList& exporterSettings, const SettingList* imported,
                            const ConvertOptions& options, const uint32_t capabilities[12],
                            const std::string& exporterName, SettingList& out,
                            const SettingGuide* guide) {
  // Declared outside the if because guide may point to it until the function returns.
  SettingGuide ownRanges;
  if (!guide) {
    ownRanges.SetReference(exporterSettings);
    guide = &ownRanges;
  }
  out = exporterSettings;
  if (imported) {
    for (uint32_t i = 0; i < out.size() && i < imported->size(); ++i) {
      // With own values 5, 0, 256 and imported 7, empty, 16, the result is 7, 0, 16.
      // ReplaceSetting copies the record deeply, so out does not depend on the imported list
      // afterwards.
      if ((*imported)[i].type != kSettingEmpty) out = ReplaceSetting(out, i, (*imported)[i]);
    }
  }
  bool userFormat = false;
  bool userMode = false;
  if (options.format) {
    // Format is record 0, so this fails only for an exporter without any settings.
    if (out.size() <= kSettingFormat) return Status::Error(exporterName + " has no Format setting");
    out = ReplaceInteger(out, kSettingFormat, *options.format);
    userFormat = true;
  }
  // Each assignment works on the result of the one before, so the last one for a setting wins, and
  // an assignment to Format overrides options.format. The first one that fails ends the export
  // before anything is applied to the filter.
  for (const std::string& assignment : options.assignments) {
    std::string error;
    uint32_t index = 0;
    if (!ApplySettingAssignment(out, *guide, assignment, error, &index)) {
      return Status::Error(exporterName + ": " + error);
    }
    // The flags record what the user named, as opposed to what was carried over or was the
    // exporter's own. FitToCapabilities quietly replaces an unsuitable format or mode unless its
    // flag is set, in which case it returns an error.
    userFormat = userFormat || index == kSettingFormat;
    userMode = userMode || index == kSettingTransparencyMode;
  }
  return FitToCapabilities(out, capabilities, userFormat, userMode, exporterName);
}

Status ImportFile(const std::string& path, const ImportOptions& options, Document& out,
                  ConvertReport* report) {
  ImportSession session;
  PluginDescription importer;
  if (options.progress) options.progress->SetLabel("reading " + path);
  Status status = OpenImportFile(path, options, session, &importer);
  if (status.ok) status = session.ReadDocument(out);
  if (options.progress) options.progress->Finish();
  if (!status.ok) return status;
  // Only the import side of the report is filled, and only after a successful read.
  if (report) {
    report->importer = importer;
    report->importSettings = session.settings();
    report->width = out.width;
    report->height = out.height;
    report->frames = out.frameCount();
    report->layers = out.layerCount();
  }
  return {};
}

Status ReadSourceFile(const std::string& path, const ImportOptions& options, SourceFile& out) {
  // Clearing first means a failed read cannot leave the settings or counterpart of an earlier file
  // in out.
  out = SourceFile{};
  ImportSession session;
  if (options.progress) options.progress->SetLabel("reading " + path);
  Status status = OpenImportFile(path, options, session, &out.importer);
  if (status.ok) status = session.ReadDocument(out.document);
  if (options.progress) options.progress->Finish();
  if (!status.ok) return status;
  out.settings = session.settings();
  out.counterpart = session.counterpart();
  return {};
}

Status WriteLikeSource(const Document& document, const std::string& path,
                       const ConvertOptions& options, const SourceFile& source,
                       ConvertReport& report) {
  report = ConvertReport{};
  report.importer = source.importer;
  report.importSettings = source.settings;
  // Sizes come from the document being written, which may have been changed since source was read.
  report.width = document.width;
  report.height = document.height;
  report.frames = document.frameCount();
  report.layers = document.layerCount();
  return Export(document, path, options, &report.importSettings, source.counterpart, report);
}

Status ConvertFile(const std::string& in, const std::string& out, const ConvertOptions& options,
                   ConvertReport& report) {
  report = ConvertReport{};
  // Both filters are found before anything is read, so that a wrong output name fails
  // at once.
  PluginDescription exporter;
  // This lookup serves only as a check: its description is dropped, and Export finds the filter
  // again when it creates it.
  Status status = FindFileFilter(PluginKindName::kExport, out, exporter);
  if (!status.ok) return status;

  Document document;
  std::optional<CLSID> counterpart;
  // The source's audio and MIDI streams (a movie's), ours to release; they keep their file
  // open for the export.
  std::vector<IUnknown*> extra;
  // Releases the streams on every return path, and only after Export has finished with them.
  struct ReleaseAll {
    std::vector<IUnknown*>& streams;
    ~ReleaseAll() {
      for (IUnknown* s : streams) s->Release();
    }
  } releaseExtra{extra};
  {
    ImportOptions importOptions;
    importOptions.optionsWord = options.importOptionsWord;
    importOptions.progress = options.progress;
    ImportSession session;
    if (options.progress) options.progress->SetLabel("reading " + in);
    status = OpenImportFile(in, importOptions, session, &report.importer);
    if (status.ok) status = session.ReadDocument(document);
    if (options.progress) options.progress->Finish();
    if (!status.ok) return status;
    report.importSettings = session.settings();
    counterpart = session.counterpart();
    intptr_t slots[17] = {};
    if (session.filter()->GetExtraStreams(0, 1, slots, 0) == S_OK) {
      // Slot 0 holds the count and slots 1 to 16 the streams. A count of 20 is cut to 16 to stay
      // inside the array, and 0 or less reads none.
      for (intptr_t i = 1; i <= std::min<intptr_t>(slots[0], 16); ++i) {
        if (slots[i]) extra.push_back(reinterpret_cast<IUnknown*>(slots[i]));
      }
    }
  }  // the input is closed before the output is written, which may replace it
  // Taken while the path still names the source, since Export may write over it.
  for (std::string& note : LayerRecordNotes(in)) report.notes.push_back(std::move(note));
  if (options.layer) {
    status = KeepOneLayer(document, *options.layer);
    if (!status.ok) return status;
  }
  // Read after KeepOneLayer, so a conversion limited to one layer reports 1.
  report.width = document.width;
  report.height = document.height;
  report.frames = document.frameCount();
  report.layers = document.layerCount();
  return Export(document, out, options, &report.importSettings, counterpart, report, &extra);
}

void ReuseFreedPictureMemory() {
#if defined(__GLIBC__)
  // Allowing no mapped blocks makes large requests come from the heap too; otherwise freeing a
  // large picture would unmap its pages at once.
  mallopt(M_MMAP_MAX, 0);
  // Keeps free memory at the heap's top until it exceeds about 2 GB.
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
}

void ReturnFreedPictureMemory() {
#if defined(__GLIBC__)
  // Also releases whole free pages in the middle of the heap, which the trim threshold does not
  // govern.
  malloc_trim(0);
#endif
}

Status ExportFile(const Document& document, const std::string& path, const ConvertOptions& options,
                  ConvertReport* report) {
  ConvertReport local;
  // The caller's report is not cleared here, so notes already in it stay and new ones are
  // appended.
  ConvertReport& r = report ? *report : local;
  r.width = document.width;
  r.height = document.height;
  r.frames = document.frameCount();
  r.layers = document.layerCount();
  return Export(document, path, options, nullptr, std::nullopt, r);
}

}  // namespace kelv::host
