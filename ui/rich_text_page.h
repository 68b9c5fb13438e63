// The rich-text page: a font list, a size field, a bold / italic / alignment button bar
// and a rich-edit editor, embedded in the text tool's page. The controls follow the
// formats of the editor's selection; changes go to the parent as WM_NOTIFY code -1.
#pragma once

#include <cstdint>
#include <string>

#include "ui/framework_window.h"
#include "ui/layout_rule.h"

namespace kelv {

// The notification code a rich-text page sends its parent when the text changed.
constexpr UINT kRichTextChanged = static_cast<UINT>(-1);

class RichTextPage final : public FrameworkDialog {
 public:
  RichTextPage();
  ~RichTextPage() override;

  // Creates the page's window from dialog 28300 as a child of parent over rect (in the
  // parent's client coordinates), with controlId as its control id. False when the
  // window cannot be made.
  bool Create(HWND parent, int controlId, const RECT& rect);

  // Applies alignment 0 left, 1 centre, 2 right to every paragraph, as the buttons do
  // (the parent hears of the change). False for any other value.
  bool SetAlignment(int32_t alignment);
  int32_t alignment() const { return alignment_; }

  HWND editor() const;
  HWND toolbar() const { return toolbar_; }

 protected:
  INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;

 private:
  void InitDialog();
  void BuildToolbar();
  void FillFontList();
  void FillSizeList();
  // Sets the font list, size field and buttons from the formats of the selection.
  void UpdateControls();
  bool OnCommand(int id, UINT code);
  void OnFontChosen();
  void OnSizeChosen();
  void OnSizeEdited();
  void OnStyleCommand(int id);
  void ApplyAlignment(int32_t alignment);
  // Sets part of the selection's character format.
  void SetSelectionFormat(DWORD mask, DWORD effects, LONG twips, const char* face, BYTE charSet);
  void ShowSelection(bool show);
  void NotifyParent();
  SIZE TemplateSize() const;

  PageLayout layout_;
  HWND toolbar_ = nullptr;
  int controlId_ = 0;
  std::string sizeText_;   // the size field's text when it got the focus
  bool updating_ = false;  // the controls are being set from the selection
  int32_t alignment_ = 0;
};

}  // namespace kelv
