// The text tool (BMPDrawFont: "Text", "Text Selection", "Font Path"): rich text laid out
// in lines of runs with the platform's fonts, drawn as vector glyph paths the canvas
// strokes or as glyph bitmaps composited directly; the glyph outlines follow the cursor
// while the button is down.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/tool.h"
#include "ui/option_page.h"
#include "ui/rich_text_page.h"
#include "ui/rtf_reader.h"

namespace kelv {

// The laid-out glyphs of one form: each printable character at its pen position, the
// pen in pixels (bitmap form) or 18.14 fixed point (vector form).
struct PlacedGlyph {
  unsigned char ch;
  size_t run;
  int64_t pen[2];
};

struct TextLayout {
  std::vector<std::pair<int64_t, int64_t>> lines;  // (width, height); height <= 0
  std::vector<PlacedGlyph> glyphs;
};

// How a layout measures: vector form at a 2048-pixel em scaled by the run's pixel
// height, or bitmap form in pixels.
enum class TextForm { kBitmap, kVector };

// The pixel height of a size in points on the screen (clamped to 1..1638 points).
int32_t RunPixelHeight(int32_t points);
// The font of a run in a form (null when it cannot be made).
HFONT CreateRunFont(const TextRun& run, TextForm form);
// Lays runs out from origin (pixels or fixed point, as the form counts) with alignment
// 0 left, 1 centre, 2 right. Runs whose font cannot be made are left out.
TextLayout LayOutText(const std::vector<TextRun>& runs, TextForm form, const int64_t origin[2],
                      int32_t alignment);
// The runs of RTF text (8-bit).
std::vector<TextRun> ReadTextRuns(const std::string& rtf);

class TextTool : public Tool {
 public:
  enum Setting : uint32_t { kX = 0, kY = 1, kText = 2, kAlignment = 3, kVector = 4 };

  TextTool(IUnknown* outer, const ToolDescriptor& descriptor);
  ~TextTool();

  HRESULT STDMETHODCALLTYPE ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                       int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                     int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                      int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE Draw(IBitmapCanvas* canvas, int32_t arg) override;
  HRESULT STDMETHODCALLTYPE DrawPreview(ICanvasServices* services, int32_t path,
                                        int32_t size[2]) override;

  // The stored text as 8-bit RTF (the editor's initial text when the record is empty).
  std::string StoredText() const;
  size_t previewPathCount() const { return paths_.size(); }

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  // One path per glyph of the stored text in vector form at a pixel origin; the status
  // of the first glyph that failed, else S_OK.
  HRESULT MakeGlyphPaths(ICanvasServices* services, const int32_t originPixel[2]);
  HRESULT DrawBitmapGlyphs(IBitmapCanvas* canvas, const int32_t originPixel[2]);
  void DestroyPaths(ICanvasServices* services);

  int32_t last_[2] = {0, 0};
  int32_t lastDelta_[2] = {0, 0};
  std::vector<int32_t> paths_;
  ICanvasServices* pathOwner_ = nullptr;
};

// The text tool's page (dialog 106): the rich-text page over placeholder 1010, holding
// the text as RTF and the alignment, and the "Vector Outline/Fill" box.
class TextPage final : public OptionPage {
 public:
  explicit TextPage(const PageRequest& request);
  ~TextPage() override;

  RichTextPage* richText() const { return richText_.get(); }

 protected:
  void InitControls() override;
  // A page made after the tool has text shows that text.
  void AttachHostControls() override;
  HRESULT StoreControls(SettingValue* values) override;
  HRESULT LoadControls(const SettingValue* values) override;
  INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The editor's text into and out of the editor as RTF.
  void StreamIn(const std::string& rtf);
  std::string StreamOut() const;

  const SettingValue* own_;  // the plug-in's array
  std::unique_ptr<RichTextPage> richText_;
};

}  // namespace kelv
