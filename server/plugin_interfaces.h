// The plug-in interface tables, in slot order. Operations 0 to 14 are common to every
// kind; each kind's own operations follow from slot 15. Each kind's object has exactly
// one such table; every plug-in IID the object answers yields that same pointer.
#pragma once

#include "server/file_records.h"
#include "server/records.h"
#include "win32/com.h"

namespace kelv {

// Fixes the binary contract between a host and the plug-ins: the host calls through table slots,
// so the order of the declarations matters as much as their signatures. IUnknown takes slots 0 to
// 2, IPlugin 3 to 7 and IPluginOptions 8 to 14, which is why each kind starts its own operations
// at 15. Inserting, removing or reordering an operation shifts the later slots, in derived
// interfaces too. PluginObject implements the common slots, and each plug-in class supplies those
// of its kind.
struct IOptionPageSite;
struct IBitmapCanvas;
struct ICanvasServices;
struct IToolSite;
struct ISelectionMask;
struct ITransitionHost;
struct IDocumentSource;
struct IProgressSink;
struct IFormatPageHost;

struct IPlugin : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(void* reserved) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE Terminate() = 0;                 // 4
  // PluginObject accepts null for either pointer and fills in just the other one.
  virtual HRESULT STDMETHODCALLTYPE GetPluginType(uint32_t* categoryFlags,
                                                  uint32_t* documentTypes) = 0;      // 5
  // Tools fill the three modeNames and leave name empty; the other kinds fill name alone. A string
  // id of 0 gives an empty name, but an id that fails to load gives E_FAIL.
  virtual HRESULT STDMETHODCALLTYPE GetNames(PluginNames* names) = 0;                // 6
  // PluginObject keeps a copy for color filters and tools and ignores the call for other kinds.
  // For a tool it also sets the module's owner window and can reset the plug-in settings, both of
  // which are shared by the whole process.
  virtual HRESULT STDMETHODCALLTYPE SetHostContext(const HostContext* context) = 0;  // 7
};

struct IPluginOptions : IPlugin {
  // PluginObject builds the new page before it releases an earlier one, so a repeated call
  // replaces the page. A dialog id of 0 means the page is not shown.
  virtual HRESULT STDMETHODCALLTYPE CreateOptionPage(IOptionPageSite* site, HWND parent) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE DestroyOptionPage() = 0;                                   // 9
  virtual HRESULT STDMETHODCALLTYPE ResizeOptionPage(HWND parent) = 0;                         // 10
  // With a page open, its current values are first stored into the object's array. Without one, an
  // import filter still returns the array, while the other kinds return null and a count of 0 with
  // S_OK. The pointer leads to the object's own array, not to a copy, so it must not outlive the
  // object.
  virtual HRESULT STDMETHODCALLTYPE GetSettings(SettingValue** values, uint32_t* count) = 0;   // 11
  // The count must match the class's exactly: for a class with 5 settings, passing 4 gives E_FAIL
  // and copies nothing. When both counts are 0, null values are accepted. An open page is reloaded
  // only if updatePage is set.
  virtual HRESULT STDMETHODCALLTYPE SetSettings(const SettingValue* values, uint32_t count,
                                                BOOL updatePage) = 0;      // 12
  virtual HRESULT STDMETHODCALLTYPE GetSettingCount(uint32_t* count) = 0;  // 13
  // A state other than 0 or 1, or a category the object has no bitmap for, gives a null bitmap
  // with S_OK, so callers must test the handle as well as the result.
  virtual HRESULT STDMETHODCALLTYPE GetBitmap(uint32_t category, uint32_t state,
                                              HBITMAP* bitmap) = 0;  // 14
};

// Color filters: 16 operations.
struct IBitmapColorFilter : IPluginOptions {
  virtual HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                          uint32_t flags) = 0;  // 15
};

// Brushes (pixel filters): 20 operations.
struct IBitmapPixelFilter : IPluginOptions {
  // An array parameter is a plain pointer in C++, so the compiler does not check the 2; the caller
  // must provide room for two values.
  virtual HRESULT STDMETHODCALLTYPE GetBrushSize(int32_t size[2]) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE RenderBrush(int32_t width, int32_t height,
                                                Pixel64* out) = 0;     // 16
  virtual HRESULT STDMETHODCALLTYPE BeginStroke(int32_t ignored) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE DrawStroke(IBitmapCanvas* canvas, int32_t path,
                                               RECT* out) = 0;       // 18
  virtual HRESULT STDMETHODCALLTYPE EndStroke(int32_t ignored) = 0;  // 19
};

// Drawing tools: 22 operations.
struct IBitmapTool : IPluginOptions {
  // The press, release and move operations take the same arguments; QueryCursor adds a mode and
  // the cursor it returns.
  virtual HRESULT STDMETHODCALLTYPE ButtonDown(IBitmapCanvas* canvas, IToolSite* site,
                                               int32_t point[2], int32_t point2[2],
                                               int32_t flags) = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE ButtonUp(IBitmapCanvas* canvas, IToolSite* site,
                                             int32_t point[2], int32_t point2[2],
                                             int32_t flags) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE MouseMove(IBitmapCanvas* canvas, IToolSite* site,
                                              int32_t point[2], int32_t point2[2],
                                              int32_t flags) = 0;  // 17
  virtual HRESULT STDMETHODCALLTYPE QueryCursor(IBitmapCanvas* canvas, IToolSite* site,
                                                int32_t point[2], int32_t point2[2], int32_t flags,
                                                int32_t mode,
                                                HCURSOR* out) = 0;                 // 18
  virtual HRESULT STDMETHODCALLTYPE Draw(IBitmapCanvas* canvas, int32_t arg) = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE DrawPreview(ICanvasServices* services, int32_t path,
                                                int32_t size[2]) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE GetToolFlags(int32_t out[2]) = 0;  // 21
};

// Transitions and selection modifiers answer the same IID with different tables.
struct IBitmapEffect : IPluginOptions {};

// Transitions: 18 operations.
struct ITransition : IBitmapEffect {
  // Slot 15 here is Prepare, but in a selection modifier it is Apply. Since both kinds answer
  // IID_IBitmapEffect, a caller must know the kind, for example from the category flags of
  // GetPluginType, before it calls past slot 14.
  virtual HRESULT STDMETHODCALLTYPE Prepare() = 0;  // 15
  virtual HRESULT STDMETHODCALLTYPE Apply(ITransitionHost* host, float progress, float scale,
                                          int32_t unused1, int32_t unused2, int32_t width,
                                          int32_t height, uint32_t startFrame, uint32_t endFrame,
                                          uint32_t destinationFrame) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE Finish() = 0;                          // 17
};

// Selection modifiers: 16 operations.
struct ISelectionModifier : IBitmapEffect {
  virtual HRESULT STDMETHODCALLTYPE Apply(ISelectionMask* selection) = 0;  // 15
};

struct IFileFilter : IPluginOptions {
  // The last slot that import and export filters share. Through IID_IFileFilter, slot 16 would be
  // Open on an import filter but Close on an export filter.
  virtual HRESULT STDMETHODCALLTYPE GetCounterpart(CLSID* out) = 0;  // 15
};

// Import filters: 26 operations.
struct IImportFilter : IFileFilter {
  virtual HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) = 0;                      // 16
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                 // 17
  virtual HRESULT STDMETHODCALLTYPE GetDocumentClass(int32_t* out) = 0;          // 18
  virtual HRESULT STDMETHODCALLTYPE GetTypeStrings(ImportTypeStrings* out) = 0;  // 19
  virtual HRESULT STDMETHODCALLTYPE GetExtraStreams(int32_t reserved, int32_t kind, intptr_t* out,
                                                    int32_t reserved2) = 0;  // 20
};
struct IBitmapImportFilter : IImportFilter {
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) = 0;                   // 21
  virtual HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) = 0;  // 22
  virtual HRESULT STDMETHODCALLTYPE GetLayerInfo(int32_t layer, LayerInfo* out) = 0;  // 23
  virtual HRESULT STDMETHODCALLTYPE ReadFrame(IProgressSink* progress, int32_t frame, int32_t layer,
                                              void* buffer, int32_t bufferSize,
                                              void* palette) = 0;        // 24
  // Holds slot 25 and so completes the table of 26 operations.
  virtual HRESULT STDMETHODCALLTYPE ImportReserved(void* argument) = 0;  // 25
};

// Export filters: 27 operations.
struct IExportFilter : IFileFilter {
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                 // 16
  virtual HRESULT STDMETHODCALLTYPE GetTypeStrings(ExportTypeStrings* out) = 0;  // 17
  // Takes the same three arguments as SetSettings in slot 12, but with a signed count; the two are
  // separate slots.
  virtual HRESULT STDMETHODCALLTYPE ApplySettings(const SettingValue* values, int32_t count,
                                                  int32_t updatePage) = 0;              // 18
  virtual HRESULT STDMETHODCALLTYPE SetDocumentClass(int32_t documentClass) = 0;        // 19
  // Comes after Close in the table, the reverse of the import order, and takes the document as
  // well as the path.
  virtual HRESULT STDMETHODCALLTYPE Open(IDocumentSource* document, LPCWSTR path) = 0;  // 20
};
struct IBitmapExportFilter : IExportFilter {
  virtual HRESULT STDMETHODCALLTYPE Write(IDocumentSource* document) = 0;   // 21
  virtual HRESULT STDMETHODCALLTYPE ExportReserved(void* argument) = 0;     // 22
  // The caller provides twelve 32-bit words, 48 bytes in all.
  virtual HRESULT STDMETHODCALLTYPE GetCapabilities(uint32_t out[12]) = 0;  // 23
  // The format page has its own create, destroy and resize slots, 24 to 26, apart from those of
  // the option page in 8 to 10.
  virtual HRESULT STDMETHODCALLTYPE CreateFormatPage(IFormatPageHost* host, uint32_t a,
                                                     uint32_t b) = 0;   // 24
  virtual HRESULT STDMETHODCALLTYPE DestroyFormatPage() = 0;            // 25
  virtual HRESULT STDMETHODCALLTYPE ResizeFormatPage(HWND parent) = 0;  // 26
};

}  // namespace kelv
