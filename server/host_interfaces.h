// The host's interfaces as the plug-ins call them. Host interfaces are plain tables of
// operations, not COM interfaces: no reference counting, operation 0 is an ordinary
// operation. Positions the plug-ins never call are declared as placeholders so that
// every used operation sits at its position.
#pragma once

#include "server/file_records.h"
#include "server/records.h"
#include "win32/com.h"

namespace kelv {

struct ISelectionMask;

// The path and status services shared by the canvas and the page site.
struct ICanvasServices {
  virtual HRESULT ServicesReserved0() = 0;                                               // 0
  virtual HRESULT ConvertColor(Pixel64* out, const uint16_t source[4]) = 0;              // 1
  virtual HRESULT CreatePath(int32_t* path) = 0;                                         // 2
  virtual HRESULT DestroyPath(int32_t* path) = 0;                                        // 3
  virtual HRESULT ServicesReserved4() = 0;                                               // 4
  virtual HRESULT AddLine(int32_t* path, const int32_t p0[2], const int32_t p1[2]) = 0;  // 5
  virtual HRESULT AddBezier(int32_t* path, const int32_t p0[2], const int32_t c1[2],
                            const int32_t c2[2], const int32_t p3[2]) = 0;                     // 6
  virtual HRESULT TranslatePath(int32_t* path, const int32_t delta[2]) = 0;                    // 7
  virtual HRESULT GetSegment(int32_t path, int32_t* index, int32_t p0[2], int32_t p1[2]) = 0;  // 8
  virtual HRESULT GetSegmentCount(int32_t path, int32_t* count) = 0;                           // 9
  virtual HRESULT SetPrompt(const char* text) = 0;                                             // 10
  virtual HRESULT SetInfo(const char* text) = 0;                                               // 11
  virtual HRESULT FormatColour(char* buffer, int32_t size, Pixel64 colour) = 0;                // 12
  virtual HRESULT GetPickHint(char* buffer, int32_t size) = 0;                                 // 13
  virtual HRESULT GetZoomHint(char* buffer, int32_t size) = 0;                                 // 14
  virtual HRESULT GetSelectionHint(char* buffer, int32_t size) = 0;                            // 15
};

// The host bitmap a color filter, brush or tool works on.
struct IBitmapCanvas {
  virtual HRESULT GetSelection(ISelectionMask** out) = 0;                                // 0
  virtual HRESULT CanvasReserved1() = 0;                                                 // 1
  virtual HRESULT CanvasReserved2() = 0;                                                 // 2
  virtual HRESULT PutPixels(FilterRegion* region, int32_t code) = 0;                     // 3
  virtual HRESULT StrokePath(int32_t* path, int32_t kind, int32_t arg) = 0;              // 4
  virtual HRESULT RenderTool(RECT* out) = 0;                                             // 5
  virtual HRESULT CanvasReserved6() = 0;                                                 // 6
  virtual HRESULT GetPixels(PixelRequest* request) = 0;                                  // 7
  virtual HRESULT CompositeMask(FilterRegion* region) = 0;                               // 8
  virtual HRESULT CompositeRegion(FilterRegion* region) = 0;                             // 9
  virtual HRESULT CanvasReserved10() = 0;                                                // 10
  virtual HRESULT GetColor(Pixel64* out) = 0;                                            // 11
  virtual HRESULT CanvasReserved12() = 0;                                                // 12
  virtual HRESULT GetAlternateColor(Pixel64* out) = 0;                                   // 13
  virtual HRESULT CanvasReserved14() = 0;                                                // 14
  virtual HRESULT GetReplaceColor(Pixel64* out) = 0;                                     // 15
  virtual HRESULT CanvasReserved16() = 0;                                                // 16
  virtual HRESULT CanvasReserved17() = 0;                                                // 17
  virtual HRESULT CanvasReserved18() = 0;                                                // 18
  virtual HRESULT CanvasReserved19() = 0;                                                // 19
  virtual HRESULT CanvasReserved20() = 0;                                                // 20
  virtual HRESULT CanvasReserved21() = 0;                                                // 21
  virtual HRESULT GetCanvasInfo(CanvasInfo* out) = 0;                                    // 22
  virtual HRESULT PickColour(const Pixel64* color, int32_t target, uint32_t flags) = 0;  // 23
  virtual HRESULT ZoomAt(const int32_t point[2], int32_t target, uint32_t flags) = 0;    // 24
  virtual HRESULT Progress(float fraction) = 0;                                          // 25
  virtual HRESULT SetCanvasState(int32_t on) = 0;                                        // 26
};

// The host's selection: 8-bit coverage per pixel.
struct ISelectionMask {
  virtual HRESULT IsActive() = 0;                                    // 0
  virtual HRESULT SelectionReserved1() = 0;                          // 1
  virtual HRESULT GetMask(PixelRequest* request) = 0;                // 2
  virtual HRESULT PutMask(PixelRequest* request, int32_t code) = 0;  // 3
  virtual HRESULT SelectionReserved4() = 0;                          // 4
  virtual HRESULT GetBounds(RECT* out) = 0;                          // 5
  virtual HRESULT Progress(float fraction) = 0;                      // 6
};

// The host's side of an option page; carries the canvas services like the canvas.
struct IOptionPageSite {
  virtual HRESULT SettingsChanged() = 0;                                                      // 0
  virtual HRESULT CreateColorControl(HWND page, int32_t placeholderId, int32_t* handle) = 0;  // 1
  virtual HRESULT DestroyColorControl(int32_t handle) = 0;                                    // 2
  virtual HRESULT GetControlColor(int32_t handle, Pixel64* out) = 0;                          // 3
  virtual HRESULT SetControlColor(int32_t handle, const Pixel64* color) = 0;                  // 4
  virtual HRESULT GetControlWindow(int32_t handle, HWND* out) = 0;                            // 5
  virtual HRESULT SiteReserved6() = 0;                                                        // 6
  virtual HRESULT SiteReserved7() = 0;                                                        // 7
  virtual HRESULT SiteReserved8() = 0;                                                        // 8
  virtual HRESULT SiteReserved9() = 0;                                                        // 9
  virtual HRESULT SiteReserved10() = 0;                                                       // 10
  virtual HRESULT SiteReserved11() = 0;                                                       // 11
  virtual HRESULT SiteReserved12() = 0;                                                       // 12
  virtual HRESULT CreateFillControl(HWND page, int32_t placeholderId, uint32_t choiceMask,
                                    int32_t* handle) = 0;                            // 13
  virtual HRESULT DestroyFillControl(int32_t handle) = 0;                            // 14
  virtual HRESULT SiteReserved15() = 0;                                              // 15
  virtual HRESULT SiteReserved16() = 0;                                              // 16
  virtual HRESULT SiteReserved17() = 0;                                              // 17
  virtual HRESULT SiteReserved18() = 0;                                              // 18
  virtual HRESULT SiteReserved19() = 0;                                              // 19
  virtual HRESULT GetFillSettings(int32_t handle, SettingValue* records) = 0;        // 20
  virtual HRESULT SetFillSettings(int32_t handle, const SettingValue* records) = 0;  // 21
};

// The host's side of a tool gesture.
struct IToolSite {
  virtual HRESULT ShowPreview(int32_t* path) = 0;                     // 0
  virtual HRESULT HidePreview() = 0;                                  // 1
  virtual HRESULT GetZoom(double* out, int32_t zero) = 0;             // 2
  virtual HRESULT ToolSiteReserved3() = 0;                            // 3
  virtual HRESULT ToolSiteReserved4() = 0;                            // 4
  virtual HRESULT ToolSiteReserved5() = 0;                            // 5
  virtual HRESULT ToolSiteReserved6() = 0;                            // 6
  virtual HRESULT ToolSiteReserved7() = 0;                            // 7
  virtual HRESULT Commit(RECT* changed) = 0;                          // 8
  virtual HRESULT ToolSiteReserved9() = 0;                            // 9
  virtual HRESULT ToolSiteReserved10() = 0;                           // 10
  virtual HRESULT ToolSiteReserved11() = 0;                           // 11
  virtual HRESULT ToolSiteReserved12() = 0;                           // 12
  virtual HRESULT ToolSiteReserved13() = 0;                           // 13
  virtual HRESULT ToolSiteReserved14() = 0;                           // 14
  virtual HRESULT ToolSiteReserved15() = 0;                           // 15
  virtual HRESULT MapPoint(int32_t out[2], const int32_t in[2]) = 0;  // 16
  virtual HRESULT PrepareCommit() = 0;                                // 17
  virtual HRESULT ToolSiteReserved18() = 0;                           // 18
  virtual HRESULT GetSiteState(int32_t* out) = 0;                     // 19
  virtual HRESULT SetSiteState(int32_t value) = 0;                    // 20
};

// Frames of an animation for transitions; frames are opaque 32-bit handles.
struct ITransitionHost {
  virtual HRESULT ReadFramePixels32(uint32_t frame, int32_t left, int32_t top, int32_t right,
                                    int32_t bottom, Pixel32* buffer) = 0;  // 0
  virtual HRESULT ReadFramePixels(uint32_t frame, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom, Pixel64* buffer) = 0;  // 1
  virtual HRESULT WriteFramePixels32(uint32_t frame, int32_t left, int32_t top, int32_t right,
                                     int32_t bottom, const Pixel32* buffer, int32_t code) = 0;  // 2
  virtual HRESULT WriteFramePixels(uint32_t frame, int32_t left, int32_t top, int32_t right,
                                   int32_t bottom, const Pixel64* buffer) = 0;          // 3
  virtual HRESULT BlendFrame(uint32_t source, uint32_t destination, float weight) = 0;  // 4
  virtual HRESULT CopyFrame(uint32_t source, uint32_t destination) = 0;                 // 5
};

// The document an export filter writes.
struct IDocumentSource {
  virtual HRESULT Progress(float fraction) = 0;                                               // 0
  virtual HRESULT GetExtraStreams(int32_t a, int32_t kind, intptr_t* out, int32_t size) = 0;  // 1
  virtual HRESULT GetInfo(DocumentInfo* out) = 0;                                             // 2
  virtual HRESULT GetFrameInfo(int32_t frame, FrameInfo* out) = 0;                            // 3
  virtual HRESULT GetLayerInfo(int32_t layer, LayerInfo* out) = 0;                            // 4
  virtual HRESULT Render(RenderRequest* request, PaletteRecord* palette) = 0;                 // 5
  virtual HRESULT MakePalette(PaletteRecord* palette, PaletteRequest* request) = 0;           // 6
};

// Progress of an import filter's frame reading.
struct IProgressSink {
  virtual HRESULT Progress(float fraction) = 0;        // 0
  virtual HRESULT GetImportOptions(int32_t* out) = 0;  // 1
};

// The host's format page for the eight common settings of export filters.
struct IFormatPageHost {
  virtual HRESULT FormatHostReserved0() = 0;  // 0
  virtual HRESULT FormatHostReserved1() = 0;  // 1
  virtual HRESULT FormatHostReserved2() = 0;  // 2
  virtual HRESULT FormatHostReserved3() = 0;  // 3
  virtual HRESULT FormatHostReserved4() = 0;  // 4
  virtual HRESULT FormatHostReserved5() = 0;  // 5
  virtual HRESULT FormatHostReserved6() = 0;  // 6
  virtual HRESULT FormatHostReserved7() = 0;  // 7
  virtual HRESULT FormatHostReserved8() = 0;  // 8
  virtual HRESULT CreatePage(uint32_t a, int32_t zero, IFormatPageHost* host,
                             const uint32_t* capabilities, uint32_t b, int32_t* pageId) = 0;  // 9
  virtual HRESULT DestroyPage(int32_t pageId) = 0;                                            // 10
  virtual HRESULT GetPageWindow(int32_t pageId, HWND* out) = 0;                               // 11
  virtual HRESULT GetPageValues(int32_t pageId, SettingValue* values) = 0;                    // 12
  virtual HRESULT SetPageValues(int32_t pageId, const SettingValue* values) = 0;              // 13
};

// Reaches the shared services part of a host canvas or page site. Such host objects
// are laid out as a class with a virtual base: the second pointer-sized word points at
// a table of 32-bit displacements, and the services part lies at the address of that
// word plus the table's second entry.
inline ICanvasServices* ServicesOf(const void* hostObject) {
  if (!hostObject) return nullptr;
  auto* word = reinterpret_cast<const uint8_t*>(hostObject) + sizeof(void*);
  const int32_t* table = *reinterpret_cast<const int32_t* const*>(word);
  return reinterpret_cast<ICanvasServices*>(const_cast<uint8_t*>(word) + table[1]);
}

}  // namespace kelv
