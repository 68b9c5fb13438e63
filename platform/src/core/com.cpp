// COM basics: GUID strings, task memory, and in-process servers found through the
// registry and loaded once per process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "win32/com.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace {

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFn = HRESULT(STDAPICALLTYPE*)();

// The servers COM has loaded: one LoadLibraryA reference each, dropped by
// CoFreeUnusedLibraries.
struct ComState {
  std::mutex mutex;
  // Several paths can map to one module here, while held lists that module once and stands for its
  // single LoadLibraryA reference. Both change together under mutex.
  std::unordered_map<std::string, HMODULE> byPath;
  std::unordered_set<uint32_t> held;
};

ComState& State() {
  // The state is allocated and not deleted, so no destructor runs at exit and late COM calls still
  // find a live mutex and maps.
  static ComState& s = *new ComState;
  return s;
}

int HexValue(WCHAR c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads count hex digits at text[pos]; false when one is not a hex digit.
bool ReadHex(LPCOLESTR text, int pos, int count, uint32_t* out) {
  uint32_t v = 0;
  for (int i = 0; i < count; ++i) {
    int d = HexValue(text[pos + i]);
    if (d < 0) return false;
    // Earlier digits move up four bits to make room: "1A" gives 1, then 0x1A. Eight digits exactly
    // fill the 32 bits, so a count above 8 would lose the leading ones.
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *out = v;
  return true;
}

bool ParseGuid(LPCOLESTR text, GUID* out) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, then the terminator.
  for (int i = 0; i < 38; ++i) {
    // Stopping at an early terminator keeps the fixed positions below, up to text[38], inside the
    // caller's string.
    if (text[i] == 0) return false;
  }
  if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' ||
      text[37] != '}' || text[38] != 0) {
    return false;
  }
  uint32_t v;
  // The fields gather in a local, so a bad digit halfway through leaves *out as it was.
  GUID g{};
  if (!ReadHex(text, 1, 8, &v)) return false;
  g.Data1 = v;
  if (!ReadHex(text, 10, 4, &v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(text, 15, 4, &v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  // These are the offsets of the digit pairs of Data4. The jump from 22 to 25 steps over the
  // hyphen at 24, and the last pair ends at 36, just before the brace.
  static constexpr int kBytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kBytePositions[i], 2, &v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  *out = g;
  return true;
}

std::string GuidText(REFGUID guid) {
  WCHAR wide[KELV_GUID_STRING_CHARS];
  StringFromGUID2(guid, wide, KELV_GUID_STRING_CHARS);
  std::string text;
  // Narrowing loses nothing, because StringFromGUID2 writes just hex digits, hyphens and braces.
  for (int i = 0; wide[i]; ++i) text += static_cast<char>(wide[i]);
  return text;
}

// The default string value of HKEY_CLASSES_ROOT\path, if it has one.
bool ReadClassesString(const std::string& path, std::string* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0, size = 0;
  // The first query passes no buffer and fetches the type and size; the second one fetches the
  // bytes.
  bool ok = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  // The extra zero byte ends the text even if the stored value has no terminator, and gives data()
  // a readable byte when the size is 0.
  std::vector<BYTE> data(size + 1, 0);
  ok = ok && RegQueryValueExA(key, nullptr, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (!ok) return false;
  *out = std::string(reinterpret_cast<const char*>(data.data()));  // up to the terminator
  // An empty value counts as absent, so callers report an unregistered class instead of trying to
  // load a server with no path.
  return !out->empty();
}

// Loads the server at path, once per process.
HRESULT LoadServer(const std::string& path, HMODULE* module) {
  ComState& s = State();
  {
    // The lock covers the lookup but not LoadLibraryA, so code that a module runs while loading
    // can call COM without deadlocking on this mutex. Two threads may therefore load the same path
    // at once; the insert into held sorts that out.
    std::lock_guard lock(s.mutex);
    auto it = s.byPath.find(path);
    if (it != s.byPath.end()) {
      *module = it->second;
      return S_OK;
    }
  }
  HMODULE loaded = LoadLibraryA(path.c_str());
  if (!loaded) {
    // A bare name with no slash is reported as not found, since there is no definite file to
    // check. With a slash, an existing file that failed to load gives CO_E_ERRORINDLL instead.
    bool missing = path.find('/') == std::string::npos ||
                   GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    return missing ? CO_E_DLLNOTFOUND : CO_E_ERRORINDLL;
  }
  // A library without this export is no COM server. Its reference is given back before it can
  // enter the tables.
  if (!GetProcAddress(loaded, "DllGetClassObject")) {
    FreeLibrary(loaded);
    return CO_E_ERRORINDLL;
  }
  bool extra;
  {
    std::lock_guard lock(s.mutex);
    extra = !s.held.insert(HandleToULong(loaded)).second;  // reached by another path before
    s.byPath[path] = loaded;
  }
  // If held already had the module, this load raised its reference count to 2. Dropping one
  // restores the single reference that CoFreeUnusedLibraries will release.
  if (extra) FreeLibrary(loaded);
  *module = loaded;
  return S_OK;
}

}  // namespace

// There is no apartment or per-thread state to set up, so repeated calls also give S_OK and
// CoUninitialize has nothing to undo.
extern "C" WINBASEAPI HRESULT CoInitialize(LPVOID reserved) {
  return S_OK;
}
extern "C" WINBASEAPI HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) {
  return S_OK;
}
extern "C" WINBASEAPI void CoUninitialize() {}

extern "C" WINBASEAPI LPVOID CoTaskMemAlloc(SIZE_T bytes) {
  // A request for 0 bytes becomes 1, so a null result means that memory ran out.
  return std::malloc(bytes ? bytes : 1);
}
extern "C" WINBASEAPI void CoTaskMemFree(LPVOID memory) {
  std::free(memory);
}

extern "C" WINBASEAPI int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int capacity) {
  // A buffer that is too small is left untouched and gives 0. Otherwise the result is the length
  // in characters with the terminator counted.
  if (!buffer || capacity < KELV_GUID_STRING_CHARS) return 0;
  char text[KELV_GUID_STRING_CHARS + 1];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
                guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  for (int i = 0; i < KELV_GUID_STRING_CHARS; ++i) buffer[i] = static_cast<WCHAR>(text[i]);
  return KELV_GUID_STRING_CHARS;
}

extern "C" WINBASEAPI HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc(KELV_GUID_STRING_CHARS * sizeof(OLECHAR)));
  if (!*out) return E_OUTOFMEMORY;
  StringFromGUID2(clsid, *out, KELV_GUID_STRING_CHARS);
  return S_OK;
}

extern "C" WINBASEAPI HRESULT StringFromIID(REFIID iid, LPOLESTR* out) {
  return StringFromCLSID(iid, out);
}

extern "C" WINBASEAPI HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID out) {
  if (!out) return E_INVALIDARG;
  *out = CLSID_NULL;
  // Clearing again on failure keeps the promise that *out is either the parsed value or
  // CLSID_NULL.
  if (!text || !ParseGuid(text, out)) {
    *out = CLSID_NULL;
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

extern "C" WINBASEAPI HRESULT IIDFromString(LPCOLESTR text, LPIID out) {
  return CLSIDFromString(text, out);
}

extern "C" WINBASEAPI HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID out) {
  if (!out) return E_INVALIDARG;
  *out = CLSID_NULL;
  if (!progId || !*progId) return CO_E_CLASSSTRING;
  // The first call measures and the second fills. The measured count leaves out the terminator,
  // which std::string supplies itself.
  std::string name(crt::wcstombs(nullptr, progId, 0), '\0');
  crt::wcstombs(name.data(), progId, name.size());
  std::string text;
  if (!ReadClassesString(name + "\\CLSID", &text)) return CO_E_CLASSSTRING;
  std::u16string wide(text.begin(), text.end());
  return CLSIDFromString(wide.c_str(), out);
}

extern "C" WINBASEAPI HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID reserved,
                                               REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  // In-process servers are the one kind supported, so a context without that bit fails before the
  // registry is read.
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string path;
  if (!ReadClassesString("CLSID\\" + GuidText(clsid) + "\\InprocServer32", &path)) {
    return REGDB_E_CLASSNOTREG;
  }
  HMODULE module = nullptr;
  if (HRESULT hr = LoadServer(path, &module); FAILED(hr)) return hr;
  auto getClassObject =
      reinterpret_cast<GetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
  if (!getClassObject) return CO_E_ERRORINDLL;
  HRESULT hr = getClassObject(clsid, riid, ppv);
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

extern "C" WINBASEAPI HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context,
                                               REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                reinterpret_cast<LPVOID*>(&factory));
  if (FAILED(hr)) return hr;
  // A server may report success yet hand back no factory; this stops the call through a null
  // pointer.
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(outer, riid, ppv);
  // The factory was needed for this one object, so its reference is dropped whether or not
  // CreateInstance succeeded.
  factory->Release();
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

extern "C" WINBASEAPI void CoFreeUnusedLibraries() {
  ComState& s = State();
  std::vector<uint32_t> held;
  {
    std::lock_guard lock(s.mutex);
    // The handles are copied so that DllCanUnloadNow runs without the lock; server code that calls
    // back into COM would otherwise block on it.
    held.assign(s.held.begin(), s.held.end());
  }
  for (uint32_t value : held) {
    HMODULE module = HandleFromULong<HMODULE>(value);
    auto canUnload = reinterpret_cast<CanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"));
    // A server that does not export DllCanUnloadNow cannot say that it is idle, so it stays
    // loaded.
    if (!canUnload || canUnload() != S_OK) continue;
    {
      std::lock_guard lock(s.mutex);
      // Another thread may have dropped this module since the copy was made. Whoever erases the
      // entry owns the one FreeLibrary call.
      if (!s.held.erase(value)) continue;
      // Each path that leads to the module goes too, so a later LoadServer loads it afresh instead
      // of returning a stale handle.
      for (auto it = s.byPath.begin(); it != s.byPath.end();) {
        it = it->second == module ? s.byPath.erase(it) : std::next(it);
      }
    }
    FreeLibrary(module);
  }
}
