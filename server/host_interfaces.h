// The host's interfaces as the plug-ins call them. Host interfaces are plain tables of
// operations, not COM interfaces: no reference counting, operation 0 is an ordinary
// operation. Positions the plug-ins never call are declared as placeholders so that
// every used operation sits at its position.
#pragma once

#include "server/file_records.h"
#include "server/records.h"
#include "win32/com.h"

namespace kelv {

// Lets plug-ins call the host through vtables whose slots follow declaration order. The plug-in
// receives a host object, passes it records, handles and buffers, and reads results back through
// out parameters. Canvas and page site do not inherit the shared path and status services;
// ServicesOf finds them from the object's memory layout. A selection comes from the canvas's
// GetSelection or is handed straight to a selection modifier's Apply. Inserting, removing or
// reordering a virtual function, or adding a virtual destructor, would make later calls reach the
// wrong operation.
struct ISelectionMask;

// The path and status services shared by the canvas and the page site.
struct ICanvasServices {
  // A placeholder has no parameters because only its slot matters. On 32-bit Windows a stdcall
  // callee pops its own arguments, so calling a placeholder whose real operation takes some would
  // unbalance the stack; it needs its full parameter list first.
  virtual HRESULT STDMETHODCALLTYPE ServicesReserved0() = 0;                                   // 0
  // The array bound is not checked, since C++ turns the parameter into a plain pointer: the caller
  // must supply four readable values. The same holds for the two-element points below.
  virtual HRESULT STDMETHODCALLTYPE ConvertColor(Pixel64* out, const uint16_t source[4]) = 0;  // 1
  // A path is an int32_t handle kept by the caller. Creating, destroying and editing take the
  // handle's address, while GetSegment and GetSegmentCount take its value. Without reference
  // counting, a created path has to be given back through DestroyPath.
  virtual HRESULT STDMETHODCALLTYPE CreatePath(int32_t* path) = 0;                             // 2
  virtual HRESULT STDMETHODCALLTYPE DestroyPath(int32_t* path) = 0;                            // 3
  virtual HRESULT STDMETHODCALLTYPE ServicesReserved4() = 0;                                   // 4
  virtual HRESULT STDMETHODCALLTYPE AddLine(int32_t* path, const int32_t p0[2],
                                            const int32_t p1[2]) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE AddBezier(int32_t* path, const int32_t p0[2],
                                              const int32_t c1[2], const int32_t c2[2],
                                              const int32_t p3[2]) = 0;                        // 6
  virtual HRESULT STDMETHODCALLTYPE TranslatePath(int32_t* path, const int32_t delta[2]) = 0;  // 7
  // index goes by address, unlike path, so the host can change it during the call; a loop must not
  // assume that its counter still holds the value it passed in.
  virtual HRESULT STDMETHODCALLTYPE GetSegment(int32_t path, int32_t* index, int32_t p0[2],
                                               int32_t p1[2]) = 0;                      // 8
  virtual HRESULT STDMETHODCALLTYPE GetSegmentCount(int32_t path, int32_t* count) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE SetPrompt(const char* text) = 0;                    // 10
  virtual HRESULT STDMETHODCALLTYPE SetInfo(const char* text) = 0;                      // 11
  virtual HRESULT STDMETHODCALLTYPE FormatColour(char* buffer, int32_t size,
                                                 Pixel64 colour) = 0;                  // 12
  virtual HRESULT STDMETHODCALLTYPE GetPickHint(char* buffer, int32_t size) = 0;       // 13
  virtual HRESULT STDMETHODCALLTYPE GetZoomHint(char* buffer, int32_t size) = 0;       // 14
  virtual HRESULT STDMETHODCALLTYPE GetSelectionHint(char* buffer, int32_t size) = 0;  // 15
};

// The host bitmap a color filter, brush or tool works on.
struct IBitmapCanvas {
  // The mask must not be released like a COM object: slot 2, where IUnknown has Release, is
  // GetMask here, so such a call would run a mask read with a missing argument.
  virtual HRESULT STDMETHODCALLTYPE GetSelection(ISelectionMask** out) = 0;                    // 0
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved1() = 0;                                     // 1
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved2() = 0;                                     // 2
  virtual HRESULT STDMETHODCALLTYPE PutPixels(FilterRegion* region, int32_t code) = 0;         // 3
  virtual HRESULT STDMETHODCALLTYPE StrokePath(int32_t* path, int32_t kind, int32_t arg) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE RenderTool(RECT* out) = 0;                                 // 5
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved6() = 0;                                     // 6
  virtual HRESULT STDMETHODCALLTYPE GetPixels(PixelRequest* request) = 0;                      // 7
  virtual HRESULT STDMETHODCALLTYPE CompositeMask(FilterRegion* region) = 0;                   // 8
  virtual HRESULT STDMETHODCALLTYPE CompositeRegion(FilterRegion* region) = 0;                 // 9
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved10() = 0;                                    // 10
  // The placeholders between the colour getters hold the spacing. Without CanvasReserved12,
  // GetAlternateColor would move from slot 13 to 12 and GetReplaceColor from 15 to 14.
  virtual HRESULT STDMETHODCALLTYPE GetColor(Pixel64* out) = 0;                                // 11
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved12() = 0;                                    // 12
  virtual HRESULT STDMETHODCALLTYPE GetAlternateColor(Pixel64* out) = 0;                       // 13
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved14() = 0;                                    // 14
  virtual HRESULT STDMETHODCALLTYPE GetReplaceColor(Pixel64* out) = 0;                         // 15
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved16() = 0;                                    // 16
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved17() = 0;                                    // 17
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved18() = 0;                                    // 18
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved19() = 0;                                    // 19
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved20() = 0;                                    // 20
  virtual HRESULT STDMETHODCALLTYPE CanvasReserved21() = 0;                                    // 21
  virtual HRESULT STDMETHODCALLTYPE GetCanvasInfo(CanvasInfo* out) = 0;                        // 22
  virtual HRESULT STDMETHODCALLTYPE PickColour(const Pixel64* color, int32_t target,
                                               uint32_t flags) = 0;  // 23
  virtual HRESULT STDMETHODCALLTYPE ZoomAt(const int32_t point[2], int32_t target,
                                           uint32_t flags) = 0;      // 24
  // Progress sits at different slots in different interfaces: 25 here, 6 in the selection mask, 0
  // in the document source and the progress sink. The pointer's static type picks the slot, so a
  // cast between host interfaces would call some other operation.
  virtual HRESULT STDMETHODCALLTYPE Progress(float fraction) = 0;    // 25
  virtual HRESULT STDMETHODCALLTYPE SetCanvasState(int32_t on) = 0;  // 26
};

// The host's selection: 8-bit coverage per pixel.
struct ISelectionMask {
  virtual HRESULT STDMETHODCALLTYPE IsActive() = 0;                                    // 0
  virtual HRESULT STDMETHODCALLTYPE SelectionReserved1() = 0;                          // 1
  // MorphSelection reads one row per call, with bottom equal to top + 1, kPixelFormat32, and a
  // Pixel32 buffer holding one pixel for each x from left up to, but not including, right. It
  // takes the coverage from alpha and ignores the other channels.
  virtual HRESULT STDMETHODCALLTYPE GetMask(PixelRequest* request) = 0;                // 2
  // MorphSelection writes with the same request layout as it reads, the result in alpha and 1000
  // as the code. It copies the whole working area into its own buffer before the first write, so
  // rows already changed cannot influence later ones.
  virtual HRESULT STDMETHODCALLTYPE PutMask(PixelRequest* request, int32_t code) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE SelectionReserved4() = 0;                          // 4
  // MorphSelection calls this before reading any row, because the rectangle sets its working area,
  // grown by 2r on each side: with r = 3, a span of 10..20 becomes 4..26. If the call fails, it
  // returns that error with nothing written.
  virtual HRESULT STDMETHODCALLTYPE GetBounds(RECT* out) = 0;                          // 5
  virtual HRESULT STDMETHODCALLTYPE Progress(float fraction) = 0;                      // 6
};

// The host's side of an option page; carries the canvas services like the canvas.
struct IOptionPageSite {
  virtual HRESULT STDMETHODCALLTYPE SettingsChanged() = 0;  // 0
  virtual HRESULT STDMETHODCALLTYPE CreateColorControl(HWND page, int32_t placeholderId,
                                                       int32_t* handle) = 0;                    // 1
  // Takes the handle by value, unlike DestroyPath, so the caller's variable keeps the old number
  // afterwards and its owner has to stop using it.
  virtual HRESULT STDMETHODCALLTYPE DestroyColorControl(int32_t handle) = 0;                    // 2
  virtual HRESULT STDMETHODCALLTYPE GetControlColor(int32_t handle, Pixel64* out) = 0;          // 3
  virtual HRESULT STDMETHODCALLTYPE SetControlColor(int32_t handle, const Pixel64* color) = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE GetControlWindow(int32_t handle, HWND* out) = 0;            // 5
  virtual HRESULT STDMETHODCALLTYPE SiteReserved6() = 0;                                        // 6
  virtual HRESULT STDMETHODCALLTYPE SiteReserved7() = 0;                                        // 7
  virtual HRESULT STDMETHODCALLTYPE SiteReserved8() = 0;                                        // 8
  virtual HRESULT STDMETHODCALLTYPE SiteReserved9() = 0;                                        // 9
  virtual HRESULT STDMETHODCALLTYPE SiteReserved10() = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE SiteReserved11() = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE SiteReserved12() = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE CreateFillControl(HWND page, int32_t placeholderId,
                                                      uint32_t choiceMask,
                                                      int32_t* handle) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE DestroyFillControl(int32_t handle) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE SiteReserved15() = 0;                    // 15
  virtual HRESULT STDMETHODCALLTYPE SiteReserved16() = 0;                    // 16
  virtual HRESULT STDMETHODCALLTYPE SiteReserved17() = 0;                    // 17
  virtual HRESULT STDMETHODCALLTYPE SiteReserved18() = 0;                    // 18
  virtual HRESULT STDMETHODCALLTYPE SiteReserved19() = 0;                    // 19
  // No record count is passed, so the array must already have room for as many records as the host
  // writes for a fill; a shorter one would be overrun.
  virtual HRESULT STDMETHODCALLTYPE GetFillSettings(int32_t handle,
                                                    SettingValue* records) = 0;  // 20
  virtual HRESULT STDMETHODCALLTYPE SetFillSettings(int32_t handle,
                                                    const SettingValue* records) = 0;  // 21
};

// The host's side of a tool gesture.
struct IToolSite {
  virtual HRESULT STDMETHODCALLTYPE ShowPreview(int32_t* path) = 0;                     // 0
  virtual HRESULT STDMETHODCALLTYPE HidePreview() = 0;                                  // 1
  virtual HRESULT STDMETHODCALLTYPE GetZoom(double* out, int32_t zero) = 0;             // 2
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved3() = 0;                            // 3
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved4() = 0;                            // 4
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved5() = 0;                            // 5
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved6() = 0;                            // 6
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved7() = 0;                            // 7
  virtual HRESULT STDMETHODCALLTYPE Commit(RECT* changed) = 0;                          // 8
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved9() = 0;                            // 9
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved10() = 0;                           // 10
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved11() = 0;                           // 11
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved12() = 0;                           // 12
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved13() = 0;                           // 13
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved14() = 0;                           // 14
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved15() = 0;                           // 15
  // The output comes first. Swapped arguments still compile when both arrays are non-const, so the
  // order needs care.
  virtual HRESULT STDMETHODCALLTYPE MapPoint(int32_t out[2], const int32_t in[2]) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE PrepareCommit() = 0;                                // 17
  virtual HRESULT STDMETHODCALLTYPE ToolSiteReserved18() = 0;                           // 18
  virtual HRESULT STDMETHODCALLTYPE GetSiteState(int32_t* out) = 0;                     // 19
  virtual HRESULT STDMETHODCALLTYPE SetSiteState(int32_t value) = 0;                    // 20
};

// Frames of an animation for transitions; frames are opaque 32-bit handles.
struct ITransitionHost {
  // The edges travel as separate arguments instead of a PixelRequest, and no buffer length goes
  // with them: the caller must size the buffer from the rectangle, in Pixel32 here and in Pixel64
  // for the next operation.
  virtual HRESULT STDMETHODCALLTYPE ReadFramePixels32(uint32_t frame, int32_t left, int32_t top,
                                                      int32_t right, int32_t bottom,
                                                      Pixel32* buffer) = 0;  // 0
  virtual HRESULT STDMETHODCALLTYPE ReadFramePixels(uint32_t frame, int32_t left, int32_t top,
                                                    int32_t right, int32_t bottom,
                                                    Pixel64* buffer) = 0;  // 1
  virtual HRESULT STDMETHODCALLTYPE WriteFramePixels32(uint32_t frame, int32_t left, int32_t top,
                                                       int32_t right, int32_t bottom,
                                                       const Pixel32* buffer,
                                                       int32_t code) = 0;  // 2
  virtual HRESULT STDMETHODCALLTYPE WriteFramePixels(uint32_t frame, int32_t left, int32_t top,
                                                     int32_t right, int32_t bottom,
                                                     const Pixel64* buffer) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE BlendFrame(uint32_t source, uint32_t destination,
                                               float weight) = 0;                          // 4
  virtual HRESULT STDMETHODCALLTYPE CopyFrame(uint32_t source, uint32_t destination) = 0;  // 5
};

// The document an export filter writes.
struct IDocumentSource {
  virtual HRESULT STDMETHODCALLTYPE Progress(float fraction) = 0;  // 0
  virtual HRESULT STDMETHODCALLTYPE GetExtraStreams(int32_t a, int32_t kind, intptr_t* out,
                                                    int32_t size) = 0;                // 1
  // The record's 4-byte packing is part of this call: frameDuration lies at offset 60, where
  // natural alignment would move it to 64, and both sides must agree on the offsets.
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) = 0;                   // 2
  virtual HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE GetLayerInfo(int32_t layer, LayerInfo* out) = 0;  // 4
  // The pixels go to the buffer named in the request, not to palette. A layer of kAllLayers asks
  // for the composite. Rows are padded as in BufferStride: 24 bits at width 5 make 15 bytes,
  // rounded up to 16.
  virtual HRESULT STDMETHODCALLTYPE Render(RenderRequest* request,
                                           PaletteRecord* palette) = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE MakePalette(PaletteRecord* palette,
                                                PaletteRequest* request) = 0;  // 6
};

// Progress of an import filter's frame reading.
struct IProgressSink {
  virtual HRESULT STDMETHODCALLTYPE Progress(float fraction) = 0;        // 0
  virtual HRESULT STDMETHODCALLTYPE GetImportOptions(int32_t* out) = 0;  // 1
};

// The host's format page for the eight common settings of export filters. Its five
// operations take slots 8 to 12; the first eight slots are never called.
struct IFormatPageHost {
  virtual HRESULT STDMETHODCALLTYPE FormatHostReserved0() = 0;  // 0
  virtual HRESULT STDMETHODCALLTYPE FormatHostReserved1() = 0;  // 1
  virtual HRESULT STDMETHODCALLTYPE FormatHostReserved2() = 0;  // 2
  virtual HRESULT STDMETHODCALLTYPE FormatHostReserved3() = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE FormatHostReserved4() = 0;  // 4
  virtual HRESULT STDMETHODCALLTYPE FormatHostReserved5() = 0;  // 5
  virtual HRESULT STDMETHODCALLTYPE FormatHostReserved6() = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE FormatHostReserved7() = 0;  // 7
  // Takes an IFormatPageHost argument besides the one it is called on. The id written to pageId is
  // the key that the four operations after it need.
  virtual HRESULT STDMETHODCALLTYPE CreatePage(uint32_t a, int32_t zero, IFormatPageHost* host,
                                               const uint32_t* capabilities, uint32_t b,
                                               int32_t* pageId) = 0;                          // 8
  virtual HRESULT STDMETHODCALLTYPE DestroyPage(int32_t pageId) = 0;                          // 9
  virtual HRESULT STDMETHODCALLTYPE GetPageWindow(int32_t pageId, HWND* out) = 0;             // 10
  virtual HRESULT STDMETHODCALLTYPE GetPageValues(int32_t pageId, SettingValue* values) = 0;  // 11
  virtual HRESULT STDMETHODCALLTYPE SetPageValues(int32_t pageId,
                                                  const SettingValue* values) = 0;  // 12
};

// Reaches the shared services part of a host canvas or page site. Such host objects
// are laid out as a class with a virtual base: the second pointer-sized word points at
// a table of 32-bit displacements, and the services part lies at the address of that
// word plus the table's second entry.
inline ICanvasServices* ServicesOf(const void* hostObject) {
  // A null object gives a null result, so the caller must test it before calling a service.
  if (!hostObject) return nullptr;
  // Kept as a byte pointer because the displacements count bytes. An object at 0x1000 gives 0x1008
  // on a 64-bit target and 0x1004 on a 32-bit one.
  auto* word = reinterpret_cast<const uint8_t*>(hostObject) + sizeof(void*);
  // word is the address of the table pointer, hence the extra dereference. Entries stay 32 bits
  // wide on 64-bit targets too, so table[1] lies 4 bytes into the table.
  const int32_t* table = *reinterpret_cast<const int32_t* const*>(word);
  // The displacement counts from word, not from the start of the object: with word at 0x1008 and
  // table[1] = 24, the services lie at 0x1020. The result points into the host's own object and
  // must not be used after that object is gone.
  return reinterpret_cast<ICanvasServices*>(const_cast<uint8_t*>(word) + table[1]);
}

}  // namespace kelv
