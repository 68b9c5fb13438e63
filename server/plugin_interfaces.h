// The plug-in interface tables, in slot order. Operations 0 to 14 are common to every
// kind; each kind's own operations follow from slot 15. Each kind's object has exactly
// one such table; every plug-in IID the object answers yields that same pointer.
#pragma once

#include "server/file_records.h"
#include "server/records.h"
#include "win32/com.h"

namespace kelv {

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
  virtual HRESULT Initialize(void* reserved) = 0;                                       // 3
  virtual HRESULT Terminate() = 0;                                                      // 4
  virtual HRESULT GetPluginType(uint32_t* categoryFlags, uint32_t* documentTypes) = 0;  // 5
  virtual HRESULT GetNames(PluginNames* names) = 0;                                     // 6
  virtual HRESULT SetHostContext(const HostContext* context) = 0;                       // 7
};

struct IPluginOptions : IPlugin {
  virtual HRESULT CreateOptionPage(IOptionPageSite* site, HWND parent) = 0;  // 8
  virtual HRESULT DestroyOptionPage() = 0;                                   // 9
  virtual HRESULT ResizeOptionPage(HWND parent) = 0;                         // 10
  virtual HRESULT GetSettings(SettingValue** values, uint32_t* count) = 0;   // 11
  virtual HRESULT SetSettings(const SettingValue* values, uint32_t count,
                              BOOL updatePage) = 0;                                   // 12
  virtual HRESULT GetSettingCount(uint32_t* count) = 0;                               // 13
  virtual HRESULT GetBitmap(uint32_t category, uint32_t state, HBITMAP* bitmap) = 0;  // 14
};

// Color filters: 16 operations.
struct IBitmapColorFilter : IPluginOptions {
  virtual HRESULT Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t flags) = 0;  // 15
};

// Brushes (pixel filters): 20 operations.
struct IBitmapPixelFilter : IPluginOptions {
  virtual HRESULT GetBrushSize(int32_t size[2]) = 0;                               // 15
  virtual HRESULT RenderBrush(int32_t width, int32_t height, Pixel64* out) = 0;    // 16
  virtual HRESULT BeginStroke(int32_t ignored) = 0;                                // 17
  virtual HRESULT DrawStroke(IBitmapCanvas* canvas, int32_t path, RECT* out) = 0;  // 18
  virtual HRESULT EndStroke(int32_t ignored) = 0;                                  // 19
};

// Drawing tools: 22 operations.
struct IBitmapTool : IPluginOptions {
  virtual HRESULT ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                             int32_t point2[2], int32_t flags) = 0;  // 15
  virtual HRESULT ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                           int32_t point2[2], int32_t flags) = 0;  // 16
  virtual HRESULT MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                            int32_t point2[2], int32_t flags) = 0;  // 17
  virtual HRESULT QueryCursor(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                              int32_t point2[2], int32_t flags, int32_t mode,
                              HCURSOR* out) = 0;                                              // 18
  virtual HRESULT Draw(IBitmapCanvas* canvas, int32_t arg) = 0;                               // 19
  virtual HRESULT DrawPreview(ICanvasServices* services, int32_t path, int32_t size[2]) = 0;  // 20
  virtual HRESULT GetToolFlags(int32_t out[2]) = 0;                                           // 21
};

// Transitions and selection modifiers answer the same IID with different tables.
struct IBitmapEffect : IPluginOptions {};

// Transitions: 18 operations.
struct ITransition : IBitmapEffect {
  virtual HRESULT Prepare() = 0;  // 15
  virtual HRESULT Apply(ITransitionHost* host, float progress, float scale, int32_t unused1,
                        int32_t unused2, int32_t width, int32_t height, uint32_t startFrame,
                        uint32_t endFrame, uint32_t destinationFrame) = 0;  // 16
  virtual HRESULT Finish() = 0;                                             // 17
};

// Selection modifiers: 16 operations.
struct ISelectionModifier : IBitmapEffect {
  virtual HRESULT Apply(ISelectionMask* selection) = 0;  // 15
};

struct IFileFilter : IPluginOptions {
  virtual HRESULT GetCounterpart(CLSID* out) = 0;  // 15
};

// Import filters: 26 operations.
struct IImportFilter : IFileFilter {
  virtual HRESULT Open(LPCWSTR path) = 0;                      // 16
  virtual HRESULT Close() = 0;                                 // 17
  virtual HRESULT GetDocumentClass(int32_t* out) = 0;          // 18
  virtual HRESULT GetTypeStrings(ImportTypeStrings* out) = 0;  // 19
  virtual HRESULT GetExtraStreams(int32_t reserved, int32_t kind, intptr_t* out,
                                  int32_t reserved2) = 0;  // 20
};
struct IBitmapImportFilter : IImportFilter {
  virtual HRESULT GetInfo(DocumentInfo* out) = 0;                   // 21
  virtual HRESULT GetFrameInfo(int32_t frame, FrameInfo* out) = 0;  // 22
  virtual HRESULT GetLayerInfo(int32_t layer, LayerInfo* out) = 0;  // 23
  virtual HRESULT ReadFrame(IProgressSink* progress, int32_t frame, int32_t layer, void* buffer,
                            int32_t bufferSize, void* palette) = 0;  // 24
  virtual HRESULT ImportReserved(void* argument) = 0;                // 25
};

// Export filters: 27 operations.
struct IExportFilter : IFileFilter {
  virtual HRESULT Close() = 0;                                 // 16
  virtual HRESULT GetTypeStrings(ExportTypeStrings* out) = 0;  // 17
  virtual HRESULT ApplySettings(const SettingValue* values, int32_t count,
                                int32_t updatePage) = 0;              // 18
  virtual HRESULT SetDocumentClass(int32_t documentClass) = 0;        // 19
  virtual HRESULT Open(IDocumentSource* document, LPCWSTR path) = 0;  // 20
};
struct IBitmapExportFilter : IExportFilter {
  virtual HRESULT Write(IDocumentSource* document) = 0;                                 // 21
  virtual HRESULT ExportReserved(void* argument) = 0;                                   // 22
  virtual HRESULT GetCapabilities(uint32_t out[12]) = 0;                                // 23
  virtual HRESULT CreateFormatPage(IFormatPageHost* host, uint32_t a, uint32_t b) = 0;  // 24
  virtual HRESULT DestroyFormatPage() = 0;                                              // 25
  virtual HRESULT ResizeFormatPage(HWND parent) = 0;                                    // 26
};

}  // namespace kelv
