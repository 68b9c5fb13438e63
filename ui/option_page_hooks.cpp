// What a plug-in object asks of its option page, on the page object of ui/option_page.h.
#include <new>

#include "resources/resource_ids.h"
#include "server/option_page.h"
#include "ui/no_settings_page.h"
#include "ui/option_page.h"

namespace kelv {

// Gives the owner of an option page a set of calls that accept a null page. Creation picks the
// page class by dialog id and yields null when memory runs out; the calls after it then do
// nothing, return null or report S_OK. A page made here is given up through ReleaseOptionPage.
OptionPage* NewGenericOptionPage(const PageRequest& request) {
  if (request.dialogId == IDD_NO_SETTINGS) return new (std::nothrow) NoSettingsPage(request);
  return new (std::nothrow) GenericOptionPage(request);
}

void ShowOptionPage(OptionPage* page, HWND parent) {
  if (page) page->Create(parent);
}

// The window is hidden and destroyed while the page object is still held; the pointer must not be
// used after Release.
void ReleaseOptionPage(OptionPage* page) {
  if (!page) return;
  if (HWND window = page->window()) ShowWindow(window, SW_HIDE);
  page->DestroyPageWindow();
  page->Release();
}

void ResizeOptionPage(OptionPage* page, HWND parent) {
  if (!page || !page->window()) return;
  RECT client{};
  if (!GetClientRect(parent, &client)) return;
  SetWindowPos(page->window(), nullptr, 0, 0, client.right - client.left,
               client.bottom - client.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

HRESULT StoreOptionPage(OptionPage* page, SettingValue* values) {
  return page ? page->StoreSettings(values) : S_OK;
}

HRESULT LoadOptionPage(OptionPage* page, const SettingValue* values) {
  return page ? page->LoadSettings(values) : S_OK;
}

HRESULT SetOptionPageDocumentClass(OptionPage* page, int32_t documentClass) {
  return page ? page->SetDocumentClass(documentClass) : S_OK;
}

HWND OptionPageWindow(OptionPage* page) {
  return page ? page->window() : nullptr;
}

}  // namespace kelv
