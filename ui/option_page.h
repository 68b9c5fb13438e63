// The option page object: a child dialog of the host's window through which the user
// edits a plug-in's settings. A plug-in's page class derives from OptionPage, declares
// its sliders, numeric fields, value labels and layout rules in a small table
// (PageControls), and overrides InitControls, StoreControls and LoadControls for the
// controls the table does not cover (check boxes, radio buttons, lists, host controls).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "server/host_interfaces.h"
#include "server/option_page.h"
#include "server/records.h"
#include "ui/framework_window.h"
#include "ui/layout_rule.h"
#include "ui/number_edit.h"
#include "ui/number_format.h"
#include "ui/slider_control.h"
#include "win32/kernel.h"

namespace kelv {

// Window styles every page gives its framework controls.
constexpr DWORD kSliderStyle = 0x50010000;  // child, visible, tab stop
constexpr DWORD kFieldStyle = 0x50000080;   // child, visible, automatic horizontal scroll

// trunc(value) as a slider position; values beyond any slider's range (or not a number)
// are held to the int range first.
int32_t TruncToSlider(double value);

// A slider that replaces placeholder `id`. setting >= 0 names the integer record that
// StoreControls and LoadControls exchange with it (value, minimum, maximum); a slider of a
// declared real setting exchanges a real record instead.
struct SliderSpec {
  int id;
  int setting;
  int32_t value;
  int32_t minimum;
  int32_t maximum;
  int32_t pageSize;
  int32_t lineSize = 1;
  int32_t scale = 1;
  // The declared setting the slider shows; with kRowKeepsRecordRange the record keeps the
  // row's range rather than the slider's.
  const SettingRow* row = nullptr;
};

// A numeric field that replaces placeholder `id`. setting >= 0 names its record: a real
// record, or with `integer` an integer record holding the value truncated.
struct FieldSpec {
  int id;
  int setting;
  double minimum;
  double maximum;
  double value;
  int decimals = 0;
  double step = 1.0;
  double pageStep = 10.0;
  uint32_t options = 0;
  bool integer = false;
  // The declared setting the field shows; with kRowKeepsRecordRange the record keeps the
  // row's range rather than the field's.
  const SettingRow* row = nullptr;
};

// A static text `id` that shows the value of slider or field `source`, as
// value * scale + offset in the given format.
struct LabelSpec {
  int id;
  int source;
  NumberFormat format;
  double scale = 1.0;
  double offset = 0.0;
};

struct PageControls {
  std::span<const SliderSpec> sliders;
  std::span<const FieldSpec> fields;
  std::span<const LabelSpec> labels;
  std::span<const LayoutRule> layout;
};

class OptionPage : public FrameworkDialog {
 public:
  explicit OptionPage(const PageRequest& request, const PageControls& controls = {});
  ~OptionPage() override;

  // The reference count: the plug-in holds one reference, the page's window another
  // while it exists. The object deletes itself when the count drops to 0.
  LONG AddRef();
  LONG Release();

  // Creates the page's dialog (the request's dialog id) from the module's resources as a
  // child of parent, gives it the control id 0 and shows it. False when it cannot.
  bool Create(HWND parent);
  // The same from a template in memory.
  bool CreateIndirect(HWND parent, LPCDLGTEMPLATEA dialog);

  // If a window exists: sends "Talix.Parent.Destroy" to each child window, destroys the
  // window and forgets it. 0, or 0x40002 when the window cannot be destroyed.
  virtual HRESULT DestroyPageWindow();
  HRESULT ClosePage() { return DestroyPageWindow(); }
  // Writes the page's controls into the plug-in's settings array.
  virtual HRESULT StoreSettings(SettingValue* values);
  // Sets the controls from the array (loading flag set meanwhile), enables each control
  // from its record, updates the labels and notifies the site once.
  virtual HRESULT LoadSettings(const SettingValue* values);
  // Export filter pages: the document class (1 single picture, 2 animation).
  virtual HRESULT SetDocumentClass(int32_t documentClass);

  bool loading() const { return loading_; }
  IOptionPageSite* site() const { return site_; }
  UINT templateId() const { return templateId_; }
  SliderControl* Slider(int id) const;
  NumberEdit* Field(int id) const;
  // The handle of a host-made control created over placeholder id, or 0.
  int32_t HostControl(int id) const;

 protected:
  INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;
  void OnAttach() override { AddRef(); }
  void OnDetach() override { Release(); }

  // --- what a page class adds -------------------------------------------------------
  // At WM_INITDIALOG, before the placeholders are replaced: initial states of check
  // boxes, radio buttons and lists.
  virtual void InitControls() {}
  // At WM_INITDIALOG, after the table's sliders and fields: host-made controls.
  virtual void AttachHostControls() {}
  // The records of the table's sliders and fields; a page class extends it with the
  // records of its other controls. Returns S_OK or a host control's failure.
  virtual HRESULT StoreControls(SettingValue* values);
  virtual HRESULT LoadControls(const SettingValue* values);
  // A control changed through the user (not while loading), before the labels are
  // updated and the site is told.
  virtual void OnControlChanged(int id) {}
  // Whether a WM_COMMAND is a change of one of the page's choices: by default the
  // clicks of check boxes and radio buttons, selection changes of lists and combo boxes,
  // and every command from a host-made control.
  virtual bool IsChoiceCommand(int id, UINT code, HWND control) const;
  // The text of a value label; the default formats the value.
  virtual std::string LabelText(const LabelSpec& label, double value) const;
  // Rewrites the value labels whose text changed.
  virtual void UpdateLabels();

  // --- helpers ----------------------------------------------------------------------
  void NotifyChanged();
  double ControlValue(int id) const;
  // Sets the loading flag for the lifetime of the returned guard.
  struct LoadingScope {
    explicit LoadingScope(OptionPage& page) : page_(page), was_(page.loading_) {
      page.loading_ = true;
    }
    ~LoadingScope() { page_.loading_ = was_; }
    OptionPage& page_;
    bool was_;
  };
  // Host-made controls over a placeholder; destroyed with the page's window.
  bool AttachColorControl(int placeholderId);
  bool AttachFillControl(int placeholderId, uint32_t choiceMask);
  // Four integer records red, green, blue, alpha (0..65535) from and to a colour control.
  HRESULT StoreColorControl(int placeholderId, SettingValue* four);
  HRESULT LoadColorControl(int placeholderId, const SettingValue* four);
  // The five fill records from and to a fill control, as the host lays them out.
  HRESULT StoreFillControl(int placeholderId, SettingValue* five);
  HRESULT LoadFillControl(int placeholderId, const SettingValue* five);
  // Enables a control's window from bit 0 of a record's enabled flag.
  void EnableFromRecord(HWND control, const SettingValue& record);

  bool InRange(int setting) const {
    return setting >= 0 && static_cast<uint32_t>(setting) < settingCount_;
  }

  // 1 for the numeric values of effect pages; file filter pages set 0.
  uint16_t numericContinuous_ = 1;
  uint32_t settingCount_;

 private:
  // What a change the user made to control id sets off: the page's own reaction, the
  // labels, then the site hears of it.
  void ControlChangedByUser(int id);

  enum class HostKind { kColor, kFill };
  struct HostControlEntry {
    HostKind kind;
    int id;
    int32_t handle;
  };

  void AttachTableControls();
  // Adds the sliders, fields and labels of the declared settings after the table's.
  void AddRowControls(SettingRows rows);
  SIZE TemplateSize() const;

  volatile LONG refCount_ = 1;
  CRITICAL_SECTION lock_;
  UINT templateId_;
  LPCDLGTEMPLATEA indirect_ = nullptr;
  IOptionPageSite* site_;  // not counted
  bool loading_ = false;
  PageControls table_;
  // The table's controls followed by those of the declared settings' rows.
  std::vector<SliderSpec> sliderSpecs_;
  std::vector<FieldSpec> fieldSpecs_;
  std::vector<LabelSpec> labelSpecs_;
  PageLayout layout_;
  std::vector<std::unique_ptr<SliderControl>> sliders_;
  std::vector<std::unique_ptr<NumberEdit>> fields_;
  std::vector<HostControlEntry> hostControls_;
};

// The page of a dialog without page class of its own: builds the dialog and keeps the
// settings as they are.
class GenericOptionPage : public OptionPage {
 public:
  using OptionPage::OptionPage;
};

}  // namespace kelv
