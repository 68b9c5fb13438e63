// Shared pieces of the page machinery's unit tests: the module started as its process
// entry does, a host window to put pages in, a page site that counts notifications, and
// dialog templates built in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/module_resources.h"
#include "server/host_interfaces.h"
#include "server/module.h"
#include "support/host_window.h"
#include "win32/kernel.h"
#include "win32/resource_data.h"
#include "win32/user.h"

namespace kelv::test {

// A page site for the tests: counts SettingsChanged; host controls are not offered.
class CountingSite final : public IOptionPageSite {
 public:
  HRESULT STDMETHODCALLTYPE SettingsChanged() override {
    ++changes;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateColorControl(HWND, int32_t, int32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DestroyColorControl(int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetControlColor(int32_t, Pixel64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetControlColor(int32_t, const Pixel64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetControlWindow(int32_t, HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved8() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved10() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved11() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved12() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateFillControl(HWND, int32_t, uint32_t, int32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DestroyFillControl(int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved15() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved16() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved17() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved18() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SiteReserved19() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFillSettings(int32_t, SettingValue*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFillSettings(int32_t, const SettingValue*) override {
    return E_NOTIMPL;
  }

  int changes = 0;
};

// Starts the module object (settings, framework classes and message) for each test and
// gives it a visible top-level host window of 240 x 300 pixels.
class PageTest : public testing::Test {
 protected:
  void SetUp() override {
    instance_ =
        KelvRegisterModule(reinterpret_cast<const void*>(&ModuleProcessEntry), &kKelvMainResources);
    ModuleProcessEntry(instance_, DLL_PROCESS_ATTACH, nullptr);
    ASSERT_TRUE(Module() && Module()->frameworkStarted);
    parent_ = MakeHostWindow(240, 300);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    if (parent_ && IsWindow(parent_)) DestroyWindow(parent_);
    ModuleProcessEntry(instance_, DLL_PROCESS_DETACH, nullptr);
  }

  HINSTANCE instance_ = nullptr;
  HWND parent_ = nullptr;
};

// A dialog template in memory: a child page of the usual style and font.
class TemplateBuilder {
 public:
  TemplateBuilder(int16_t cx, int16_t cy) {
    dialog_.id = 0;
    dialog_.style = 0x46000440;  // child, clip siblings, clip children, control, set font
    dialog_.cx = cx;
    dialog_.cy = cy;
    dialog_.caption = "";
    dialog_.fontName = "MS Sans Serif";
    dialog_.pointSize = 8;
  }
  TemplateBuilder& Control(const char* className, const char* text, uint32_t id, int16_t x,
                           int16_t y, int16_t cx, int16_t cy, uint32_t style) {
    controls_.push_back(res::DialogControl{className, text, id, x, y, cx, cy,
                                           static_cast<uint32_t>(WS_CHILD | WS_VISIBLE | style),
                                           0});
    return *this;
  }
  // A black-frame placeholder, as page templates mark the places of framework controls.
  TemplateBuilder& Placeholder(uint32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy) {
    return Control("STATIC", "", id, x, y, cx, cy, 0x7);
  }
  const res::DialogTemplate* Build() {
    dialog_.controls = controls_.data();
    dialog_.controlCount = static_cast<uint32_t>(controls_.size());
    return &dialog_;
  }

 private:
  res::DialogTemplate dialog_{};
  std::vector<res::DialogControl> controls_;
};

inline std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

// Counts WM_SETTEXT messages a window receives (subclassed through its window procedure).
class SetTextCounter {
 public:
  explicit SetTextCounter(HWND window) : window_(window) {
    SetPropA(window, "Test.Counter", this);
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
  }
  ~SetTextCounter() {
    if (IsWindow(window_)) {
      SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
      RemovePropA(window_, "Test.Counter");
    }
  }
  int count() const { return count_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<SetTextCounter*>(GetPropA(window, "Test.Counter"));
    if (message == WM_SETTEXT) ++self->count_;
    return CallWindowProcA(self->previous_, window, message, wParam, lParam);
  }
  HWND window_;
  WNDPROC previous_ = nullptr;
  int count_ = 0;
};

}  // namespace kelv::test
