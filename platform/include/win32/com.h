// COM basics: GUIDs, IUnknown and IClassFactory, CLSID strings, task memory, and object
// creation from the registry (HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32).
#pragma once

#ifdef _WIN32
#include "win32/windows.h"

// Length of the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with its terminator.
#define KELV_GUID_STRING_CHARS 39
#else  // the platform's declarations

#include "win32/types.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  return a == b;
}
constexpr bool IsEqualIID(REFIID a, REFIID b) {
  return a == b;
}
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
  return a == b;
}

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;
inline constexpr IID IID_IUnknown{
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory{
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Interfaces are tables of pure virtual operations in slot order: no data members and
// no virtual destructor, so the table layout is the one a foreign caller expects.
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) = 0;  // 0
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;                                   // 1
  virtual ULONG STDMETHODCALLTYPE Release() = 0;                                  // 2
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid,
                                                   void** ppv) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;       // 4
};
using LPCLASSFACTORY = IClassFactory*;

// Server contexts; only in-process servers exist here.
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL \
  (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define COINIT_APARTMENTTHREADED 0x2u
#define COINIT_MULTITHREADED 0x0u

#define CO_E_CLASSSTRING static_cast<HRESULT>(0x800401F3u)

// Length of the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with its terminator.
#define KELV_GUID_STRING_CHARS 39

// Nothing to set up: the apartment model is not modelled. Both return S_OK.
extern "C" WINBASEAPI HRESULT CoInitialize(LPVOID reserved);
extern "C" WINBASEAPI HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
extern "C" WINBASEAPI void CoUninitialize();

// Task memory: malloc/free underneath. CoTaskMemFree(nullptr) does nothing.
extern "C" WINBASEAPI LPVOID CoTaskMemAlloc(SIZE_T bytes);
extern "C" WINBASEAPI void CoTaskMemFree(LPVOID memory);

// Writes the registry form of guid (braces, capital hex, 38 characters plus the
// terminator) into buffer; returns 39, or 0 when capacity (in characters) is below 39.
extern "C" WINBASEAPI int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity);
// As StringFromGUID2 into task memory the caller frees with CoTaskMemFree.
extern "C" WINBASEAPI HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out);
extern "C" WINBASEAPI HRESULT StringFromIID(REFIID iid, LPOLESTR* out);
// Parses the registry form (hex digits of either case). Anything else, including a
// missing brace or trailing text, gives CO_E_CLASSSTRING and CLSID_NULL.
extern "C" WINBASEAPI HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID out);
extern "C" WINBASEAPI HRESULT IIDFromString(LPCOLESTR text, LPIID out);
// HKEY_CLASSES_ROOT\<progId>\CLSID default value; CO_E_CLASSSTRING when absent or bad.
extern "C" WINBASEAPI HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID out);

// Finds the in-process server of clsid in the registry, loads it once per process
// (through LoadLibraryA) and asks its DllGetClassObject for riid.
// REGDB_E_CLASSNOTREG: no InprocServer32 path (or context without CLSCTX_INPROC_SERVER);
// CO_E_DLLNOTFOUND: the file is missing; CO_E_ERRORINDLL: it cannot be loaded or has
// no DllGetClassObject. *ppv is null on every failure.
extern "C" WINBASEAPI HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID reserved,
                                               REFIID riid, LPVOID* ppv);
// CoGetClassObject for IClassFactory, then CreateInstance(outer, riid, ppv), then the
// factory is released.
extern "C" WINBASEAPI HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context,
                                               REFIID riid, LPVOID* ppv);
// Unloads every server loaded by COM whose DllCanUnloadNow returns S_OK.
extern "C" WINBASEAPI void CoFreeUnusedLibraries();

// The four entry points an in-process server defines (with STDAPI) and exports. Declared
// visible here, so that they are the only symbols of a module built with hidden
// visibility.
#define KELV_SERVER_ENTRY __attribute__((visibility("default")))
extern "C" KELV_SERVER_ENTRY HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                      LPVOID* ppv);
extern "C" KELV_SERVER_ENTRY HRESULT STDAPICALLTYPE DllCanUnloadNow();
extern "C" KELV_SERVER_ENTRY HRESULT STDAPICALLTYPE DllRegisterServer();
extern "C" KELV_SERVER_ENTRY HRESULT STDAPICALLTYPE DllUnregisterServer();

#endif  // _WIN32
