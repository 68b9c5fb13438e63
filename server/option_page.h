// What a plug-in object asks of its option page. The page machinery defines the page
// object; the plug-in object holds one counted reference to it.
#pragma once

#include "server/records.h"
#include "server/setting_table.h"
#include "win32/types.h"

namespace kelv {

struct IOptionPageSite;
class OptionPage;

// Which page a plug-in class shows and how it is built; each class may give its own
// page class, otherwise its dialog id picks a generic page (151: no settings).
struct PageRequest {
  UINT dialogId;
  IOptionPageSite* site;
  SettingValue* settings;  // the plug-in's own array
  uint32_t settingCount;
  SettingRows rows = {};  // the class's declared settings (empty when it declares none)
};

// Builds the generic page for the request's dialog (null when there is none).
OptionPage* NewGenericOptionPage(const PageRequest& request);
// Creates the page's dialog as a child of parent and shows it.
void ShowOptionPage(OptionPage* page, HWND parent);
// Hides and destroys the page's window and releases the reference.
void ReleaseOptionPage(OptionPage* page);
// Fits the page to the parent's client rectangle.
void ResizeOptionPage(OptionPage* page, HWND parent);
HRESULT StoreOptionPage(OptionPage* page, SettingValue* values);
HRESULT LoadOptionPage(OptionPage* page, const SettingValue* values);
HRESULT SetOptionPageDocumentClass(OptionPage* page, int32_t documentClass);
HWND OptionPageWindow(OptionPage* page);

}  // namespace kelv
