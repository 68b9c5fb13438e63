// A host object built with WithServices is reached by the plug-ins' ServicesOf().
#include <gtest/gtest.h>

#include "host/services_layout.h"

namespace kelv::test {
namespace {

// Builds a host object from a selection part and a services part, then checks that ServicesOf gets
// from the first to the second. Both parts are stubs with fixed results, except that SetPrompt
// counts its calls so the test can see which object was reached. HostObject joins them by giving
// the address of its services member to WithServices.
struct Services : ICanvasServices {
  int prompts = 0;
  HRESULT STDMETHODCALLTYPE ServicesReserved0() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ConvertColor(Pixel64*, const uint16_t[4]) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CreatePath(int32_t*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DestroyPath(int32_t*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ServicesReserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddLine(int32_t*, const int32_t[2], const int32_t[2]) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddBezier(int32_t*, const int32_t[2], const int32_t[2],
                                      const int32_t[2], const int32_t[2]) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TranslatePath(int32_t*, const int32_t[2]) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetSegment(int32_t, int32_t*, int32_t[2], int32_t[2]) override {
    return 1;
  }
  HRESULT STDMETHODCALLTYPE GetSegmentCount(int32_t, int32_t*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetPrompt(const char*) override {
    ++prompts;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetInfo(const char*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FormatColour(char*, int32_t, Pixel64) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPickHint(char*, int32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetZoomHint(char*, int32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetSelectionHint(char*, int32_t) override { return S_OK; }
};

struct Selection : ISelectionMask {
  HRESULT STDMETHODCALLTYPE IsActive() override { return 1; }
  HRESULT STDMETHODCALLTYPE SelectionReserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMask(PixelRequest*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PutMask(PixelRequest*, int32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SelectionReserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBounds(RECT*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Progress(float) override { return S_OK; }
};

// Any interface works; members of the host object may lie between the two parts.
class HostObject : public host::WithServices<Selection> {
 public:
  // The base is constructed before `services_`, so at this point its address may be stored but the
  // object must not be used yet.
  HostObject() : WithServices(&services_) {}
  // Puts 40 bytes between the parts, so a lookup that assumed they were adjacent would fail.
  double padding[5] = {};
  Services services_;
};

TEST(ServicesLayout, TheSecondWordLeadsToTheServicesPart) {
  HostObject host;
  ICanvasServices* services = ServicesOf(&host);
  EXPECT_EQ(services, &host.services_);
  // Calls through the pointer that was found; the counter in `services_` shows that it works as an
  // interface.
  services->SetPrompt("x");
  EXPECT_EQ(host.services_.prompts, 1);
  // Views the object as pointer-sized words. The second word sits at offset 8 with 8-byte pointers
  // and points to a table of 32-bit offsets. Its first entry is relative to that word, so 8 - 8 =
  // 0 is the object's start.
  auto* words = reinterpret_cast<int32_t* const*>(&host);
  EXPECT_EQ(words[1][0], -8) << "the table's first entry leads back to the object's start";
  // A null host must give null, without reading the second word.
  EXPECT_EQ(ServicesOf(nullptr), nullptr);
}

}  // namespace
}  // namespace kelv::test
