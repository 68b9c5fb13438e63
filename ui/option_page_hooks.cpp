// The plug-in side of option pages, until the page machinery lands: no page is built.
#include "server/option_page.h"

namespace kelv {

OptionPage* NewGenericOptionPage(const PageRequest&) { return nullptr; }
void ShowOptionPage(OptionPage*, HWND) {}
void ReleaseOptionPage(OptionPage*) {}
void ResizeOptionPage(OptionPage*, HWND) {}
HRESULT StoreOptionPage(OptionPage*, SettingValue*) { return S_OK; }
HRESULT LoadOptionPage(OptionPage*, const SettingValue*) { return S_OK; }
HRESULT SetOptionPageDocumentClass(OptionPage*, int32_t) { return S_OK; }
HWND OptionPageWindow(OptionPage*) { return nullptr; }

}  // namespace kelv
