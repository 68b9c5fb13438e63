// Windows and window classes: the window table, creation and destruction, relations,
// window longs, text and properties.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "user/window_impl.h"
#include "win32/richedit.h"

namespace kelv::user {

namespace {

// Window handles carry tag 0x30 in bits 24-30 and a serial number in bits 0-23 that
// grows with every window, so a destroyed window's handle does not come back for a long
// time and handles of the platform's other tables are never taken for windows.
constexpr uint32_t kWindowTag = 0x30;
constexpr uint32_t kSerialMask = 0x00FFFFFF;
// The atom of a name is this base plus its index in atomNames, so index 2 gives 0xC002.
// AtomOfLocked stops at 0x4000 names because the last one, 0xFFFF, is the highest value an ATOM
// can hold.
constexpr ATOM kFirstAtom = 0xC000;
// Resolved by a special case in ClassNameOf, since it lies below kFirstAtom and so has no slot in
// atomNames.
constexpr ATOM kDialogAtom = 0x8002;

uint32_t HandleValue(HWND h) {
  return HandleToULong(h);
}

// Searches in three passes, so the order of preference is the caller's own class, then a global
// class of another module, then a system class. An application can thus register its own "Button"
// and get it ahead of the built-in one. The name must already be folded and the state lock held.
// The pointer survives growth of the class list, because the list holds unique_ptrs, but not the
// class's removal.
WindowClass* FindClassLocked(State& s, const std::string& folded, HINSTANCE instance,
                             bool exactInstance) {
  for (auto& c : s.classes) {
    if (FoldName(c->name.c_str()) != folded) continue;
    if (c->instance == instance && !c->system) return c.get();
  }
  // With exactInstance the search ends here, without falling back to global or system classes.
  if (exactInstance) return nullptr;
  for (auto& c : s.classes) {
    // System classes carry CS_GLOBALCLASS too, so they are excluded here to keep them for the last
    // pass.
    if (FoldName(c->name.c_str()) == folded && (c->style & CS_GLOBALCLASS) && !c->system)
      return c.get();
  }
  for (auto& c : s.classes) {
    if (FoldName(c->name.c_str()) == folded && c->system) return c.get();
  }
  return nullptr;
}

// The class name a caller gave, resolving atoms.
bool ClassNameOf(State& s, LPCSTR className, std::string* out) {
  if (!className) return false;
  if (IS_INTRESOURCE(className)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className));
    if (atom == kDialogAtom) {
      *out = "#32770";
      return true;
    }
    // The lower bound is tested before the subtraction; a smaller atom would otherwise give a
    // negative number that turns into a huge index. Atom 0xC002 reads entry 2 and fails when fewer
    // than three names exist.
    if (atom < kFirstAtom || static_cast<size_t>(atom - kFirstAtom) >= s.atomNames.size())
      return false;
    *out = s.atomNames[atom - kFirstAtom];
    return true;
  }
  *out = className;
  return true;
}

// Puts the tag above the serial, so serial 0x12 becomes 0x30000012. After 0x00FFFFFF the serial
// restarts at 1, and handles still in the table are skipped, so a long-lived window keeps its
// handle to itself. The handle is not reserved until the caller adds the window, so the lock must
// be held until then.
HWND NewHandleLocked(State& s) {
  for (;;) {
    uint32_t serial = s.nextSerial;
    s.nextSerial = (s.nextSerial & kSerialMask) == kSerialMask ? 1 : s.nextSerial + 1;
    uint32_t value = (kWindowTag << 24) | serial;
    if (s.windows.find(value) == s.windows.end()) return HandleFromULong<HWND>(value);
  }
}

// Takes the window out of the z-order list it belongs to: its parent's children or, without a
// parent, the top-level list. The list is chosen by w->parent, so this must run before that field
// changes.
void UnlinkLocked(State& s, Window* w) {
  std::vector<HWND>* list = &s.topLevel;
  if (w->parent) {
    Window* p = PeekWindowLocked(w->parent);
    if (!p) return;
    list = &p->children;
  }
  list->erase(std::remove(list->begin(), list->end(), w->handle), list->end());
}

// Returns a copy, so callers can walk it without the lock while window procedures create or
// destroy children. A handle that is no longer a window gives an empty list.
std::vector<HWND> ChildrenOf(HWND window) {
  LockedWindow w(window);
  return w ? w->children : std::vector<HWND>{};
}

// Sends WM_DESTROY from the top down: a window hears it before its children, while the whole tree
// is still in the table. The lock is dropped before each send because the handler may call back
// into these functions.
void SendDestroyMessages(HWND window) {
  {
    LockedWindow w(window);
    if (!w) return;
    w->destroying = true;
  }
  SendMessageA(window, WM_DESTROY, 0, 0);
  // The children are read after the handler has run, so those it destroyed itself are not in the
  // list. The check in the loop covers a child destroyed by a sibling's handler.
  for (HWND child : ChildrenOf(window)) {
    if (IsWindow(child)) SendDestroyMessages(child);
  }
}

// Removes the tree from the bottom up, so children get WM_NCDESTROY and leave the table before
// their parent. The window stays in the table during its own WM_NCDESTROY, which lets its
// procedure still reach its data.
void FinalDestroy(HWND window) {
  for (HWND child : ChildrenOf(window)) FinalDestroy(child);
  DWORD thread = 0;
  {
    LockedWindow w(window);
    if (!w) return;
    thread = w->thread;
  }
  SendMessageA(window, WM_NCDESTROY, 0, 0);
  PurgeWindowMessages(window, thread);
  State& s = GlobalState();
  // Looked up again because the WM_NCDESTROY handler ran without the lock and may have removed the
  // window.
  LockedWindow w(window);
  if (!w) return;
  UnlinkLocked(s, w.get());
  // Lets UnregisterClassA accept the class once its last window is gone.
  if (w->cls) w->cls->windowCount--;
  // The owning thread's queue must not keep naming a dead window as focus, active or capture
  // window. The queue lock is taken inside the window lock here, and other code that needs both
  // must keep this order.
  if (ThreadQueue* q = QueueOf(w->thread)) {
    std::lock_guard<std::mutex> ql(q->lock);
    if (q->focus == window) q->focus = nullptr;
    if (q->active == window) q->active = nullptr;
    if (q->capture == window) q->capture = nullptr;
  }
  // Frees the Window, which the table owns, so w must not be used after this line.
  s.windows.erase(HandleValue(window));
}

// Follows parent links only, not owners, and does not count a window as its own descendant. The
// state lock must be held; an unknown window gives false.
bool IsDescendantLocked(HWND ancestor, HWND window) {
  Window* w = PeekWindowLocked(window);
  while (w && w->parent) {
    if (w->parent == ancestor) return true;
    w = PeekWindowLocked(w->parent);
  }
  return false;
}

}  // namespace

// Allocated once and never deleted, so threads and static destructors that still run at process
// exit find a live state.
State& GlobalState() {
  static State& state = *new State;
  return state;
}

// Rejects a handle with another tag before searching the table, and leaves the last error alone.
// The pointer is good only while the state lock is held, since another thread could otherwise
// destroy the window.
Window* PeekWindowLocked(HWND handle) {
  uint32_t value = HandleValue(handle);
  if ((value >> 24) != kWindowTag) return nullptr;
  auto& windows = GlobalState().windows;
  auto it = windows.find(value);
  return it == windows.end() ? nullptr : it->second.get();
}

// The variant for API calls that must report a bad handle: it sets the last error where
// PeekWindowLocked stays silent.
Window* FindWindowLocked(HWND handle) {
  Window* w = PeekWindowLocked(handle);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Caches the kernel's thread id, so each thread makes the system call once. Windows record this
// value at creation, and DestroyWindow compares against it.
DWORD CurrentThreadId() {
  thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}

// Folds only A to Z, so the result does not depend on the locale and other bytes pass unchanged.
// Class, atom and property names are compared in this form. Null becomes an empty string.
std::string FoldName(const char* name) {
  std::string out = name ? name : "";
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Finds or, with add, creates the atom of a name regardless of case; atomNames keeps the spelling
// that came first. Returns 0 when the name is unknown and add is false, or when the table is full.
// UnregisterClassA does not remove atoms, so a name registered again gets the same one.
ATOM AtomOfLocked(const std::string& name, bool add) {
  State& s = GlobalState();
  std::string folded = FoldName(name.c_str());
  auto it = s.atoms.find(folded);
  if (it != s.atoms.end()) return it->second;
  if (!add || s.atomNames.size() >= 0x4000) return 0;
  ATOM atom = static_cast<ATOM>(kFirstAtom + s.atomNames.size());
  s.atomNames.push_back(name);
  s.atoms.emplace(folded, atom);
  return atom;
}

// A window counts as visible only if it and each of its ancestors have WS_VISIBLE, so a child of a
// hidden parent is not. Owners play no part. A null window, or a parent missing from the table,
// gives false.
bool VisibleLocked(const Window* w) {
  while (w) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return true;
    w = PeekWindowLocked(w->parent);
  }
  return false;
}

// Reads the one pointer a control can attach to its window; null means that none was set or that
// the window is gone.
void* ControlData(HWND window) {
  LockedWindow w(window);
  return w ? w->control : nullptr;
}

// Overwrites the pointer without freeing the old one, and does nothing when the window is gone, so
// the data stays the caller's to release.
void SetControlData(HWND window, void* data) {
  LockedWindow w(window);
  if (w) w->control = data;
}

// Does not look for duplicates; EnsureSystemClasses calls it once per name. It takes the state
// lock itself, so the caller must not rely on holding it across the call.
void RegisterSystemClass(const char* name, WNDPROC proc, UINT style, HBRUSH background,
                         int wndExtra) {
  State& s = GlobalState();
  Lock lock(s.lock);
  auto c = std::make_unique<WindowClass>();
  c->name = name;
  c->atom = AtomOfLocked(name, true);
  c->style = style | CS_GLOBALCLASS;
  c->proc = proc;
  c->wndExtra = wndExtra;
  c->background = background;
  c->system = true;
  s.classes.push_back(std::move(c));
}

// The flag is tested and set under one lock, so a single caller goes on to register the classes.
// The lock is released before that because RegisterSystemClass takes it again for each class.
void EnsureSystemClasses() {
  State& s = GlobalState();
  {
    Lock lock(s.lock);
    if (s.systemClassesRegistered) return;
    s.systemClassesRegistered = true;
  }
  // A class background can be a system colour index plus one instead of a real brush; the added
  // one keeps colour 0 apart from a null background.
  HBRUSH face = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
  HBRUSH window = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
  UINT redraw = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC;
  RegisterSystemClass("Button", ButtonProc, redraw, nullptr, 0);
  RegisterSystemClass("Static", StaticProc, CS_DBLCLKS | CS_PARENTDC, nullptr, 0);
  RegisterSystemClass("Edit", EditProc, CS_DBLCLKS | CS_PARENTDC, nullptr, 0);
  RegisterSystemClass("ListBox", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, nullptr, 0);
  RegisterSystemClass("ComboBox", ComboBoxProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                      nullptr, 0);
  // The extra bytes give each dialog window room for the values that dialog code reaches through
  // window longs.
  RegisterSystemClass("#32770", DialogWindowProc, CS_DBLCLKS | CS_SAVEBITS, nullptr,
                      DLGWINDOWEXTRA);
  RegisterSystemClass(TRACKBAR_CLASSA, TrackbarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, face, 0);
  RegisterSystemClass(UPDOWN_CLASSA, UpDownProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, face, 0);
  RegisterSystemClass(TOOLBARCLASSNAMEA, ToolbarProc, CS_DBLCLKS, face, 0);
  // Both rich edit names lead to the same procedure, so they differ only in the class name.
  RegisterSystemClass("RichEdit20W", RichEditProc, CS_DBLCLKS | CS_PARENTDC, window, 0);
  RegisterSystemClass(RICHEDIT_CLASSA, RichEditProc, CS_DBLCLKS | CS_PARENTDC, window, 0);
}

}  // namespace kelv::user

using namespace kelv::user;

// ---- classes -------------------------------------------------------------------------

extern "C" WINBASEAPI ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // System classes come first, so their names already have atoms when the application's class is
  // added. The arguments are then checked before the lock is taken.
  EnsureSystemClasses();
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName || !wc->lpfnWndProc ||
      wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 40000 ||
      wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  State& s = GlobalState();
  Lock lock(s.lock);
  std::string name;
  if (!ClassNameOf(s, wc->lpszClassName, &name) || name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string folded = FoldName(name.c_str());
  // Two classes may share a name if they belong to different instances and at most one of them is
  // global. System classes are passed over, which is what allows an application to register its
  // own "Edit".
  for (auto& c : s.classes) {
    if (c->system || FoldName(c->name.c_str()) != folded) continue;
    bool clash = c->instance == wc->hInstance ||
                 ((wc->style & CS_GLOBALCLASS) && (c->style & CS_GLOBALCLASS));
    if (clash) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto c = std::make_unique<WindowClass>();
  c->name = name;
  c->atom = AtomOfLocked(name, true);
  // The atom is 0 when the atom table is full. The class has not been added to the list yet, so it
  // simply goes away here.
  if (!c->atom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->clsExtra = wc->cbClsExtra;
  c->wndExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->iconSmall = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) c->menuName = wc->lpszMenuName;
  // The extra class bytes start at zero and are shared by all windows of the class.
  c->classExtra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  // Read before the move, which leaves c empty.
  ATOM atom = c->atom;
  s.classes.push_back(std::move(c));
  return atom;
}

// Copies the fields into the extended structure, with its size filled in and no small icon, so
// both calls share the same checks.
extern "C" WINBASEAPI ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                 wc->cbWndExtra,      wc->hInstance,    wc->hIcon,         wc->hCursor,
                 wc->hbrBackground,   wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExA(&ex);
}

// Removes a class only for the instance that registered it; there is no fallback to global
// classes, and system classes are skipped.
extern "C" WINBASEAPI BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  State& s = GlobalState();
  Lock lock(s.lock);
  std::string name;
  if (!ClassNameOf(s, className, &name)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  std::string folded = FoldName(name.c_str());
  for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
    WindowClass* c = it->get();
    if (c->system || FoldName(c->name.c_str()) != folded || c->instance != instance) continue;
    // Windows hold a plain pointer to their class, so removing one in use would leave them
    // pointing at freed memory.
    if (c->windowCount > 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    // The erase invalidates the iterator, so the loop must end here.
    s.classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

// Uses the same search order as CreateWindowExA, so it describes the class that a window created
// with this name and instance would get.
extern "C" WINBASEAPI BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* out) {
  EnsureSystemClasses();
  State& s = GlobalState();
  Lock lock(s.lock);
  std::string name;
  WindowClass* c = nullptr;
  if (ClassNameOf(s, className, &name))
    c = FindClassLocked(s, FoldName(name.c_str()), instance, false);
  // A class that was found with no place to put the answer is a bad parameter; otherwise the class
  // does not exist.
  if (!c || !out) {
    SetLastError(c ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  out->style = c->style;
  out->lpfnWndProc = c->proc;
  out->cbClsExtra = c->clsExtra;
  out->cbWndExtra = c->wndExtra;
  out->hInstance = c->system ? nullptr : c->instance;
  out->hIcon = c->icon;
  out->hIconSm = c->iconSmall;
  out->hCursor = c->cursor;
  out->hbrBackground = c->background;
  // Points into the class itself, so it is valid only until the class is unregistered. The class
  // name below is the caller's own pointer, which may be an atom.
  out->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
  out->lpszClassName = className;
  return c->atom ? c->atom : TRUE;
}

// Goes through the extended form and drops the small icon. The local ex may go out of scope, since
// the strings it points to belong to the class or the caller. A null out still tells whether the
// class exists.
extern "C" WINBASEAPI BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* out) {
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof(ex);
  BOOL ok = GetClassInfoExA(instance, className, &ex);
  if (ok && out) {
    *out = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra,    ex.cbWndExtra,   ex.hInstance,
                     ex.hIcon, ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  }
  return ok;
}

// Answers the name as it was registered, cut to fit and always terminated: "Button" with capacity
// 4 gives "But" and returns 3.
extern "C" WINBASEAPI int GetClassNameA(HWND window, LPSTR buffer, int capacity) {
  LockedWindow w(window, LockedWindow::Report);
  if (!w || !buffer || capacity <= 0) return 0;
  size_t n = std::min(w->cls->name.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, w->cls->name.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// Negative indexes name fields of the class; an index from 0 up is a byte offset into the extra
// class bytes.
extern "C" WINBASEAPI ULONG_PTR GetClassLongPtrA(HWND window, int index) {
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return 0;
  WindowClass* c = w->cls;
  switch (index) {
    case GCLP_HBRBACKGROUND:
      return reinterpret_cast<ULONG_PTR>(c->background);
    case GCLP_HCURSOR:
      return reinterpret_cast<ULONG_PTR>(c->cursor);
    case GCLP_HICON:
      return reinterpret_cast<ULONG_PTR>(c->icon);
    case GCLP_HMODULE:
      return reinterpret_cast<ULONG_PTR>(c->instance);
    case GCL_CBWNDEXTRA:
      return static_cast<ULONG_PTR>(c->wndExtra);
    case GCL_CBCLSEXTRA:
      return static_cast<ULONG_PTR>(c->clsExtra);
    case GCLP_WNDPROC:
      return reinterpret_cast<ULONG_PTR>(c->proc);
    case GCL_STYLE:
      return c->style;
    case GCW_ATOM:
      return c->atom;
    default:
      break;
  }
  // The whole value must fit: with 16 extra bytes and an 8-byte ULONG_PTR, offset 8 is the last
  // one accepted.
  if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c->classExtra.size()) {
    ULONG_PTR v;
    // Copied bytewise because the offset need not be aligned.
    std::memcpy(&v, c->classExtra.data() + index, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Keeps the low 32 bits, so on a 64-bit platform pointers and handles need the Ptr form.
extern "C" WINBASEAPI DWORD GetClassLongA(HWND window, int index) {
  return static_cast<DWORD>(GetClassLongPtrA(window, index));
}

// ---- creation and destruction --------------------------------------------------------

extern "C" WINBASEAPI HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName,
                                           DWORD style, int x, int y, int width, int height,
                                           HWND parent, HMENU menuOrId, HINSTANCE instance,
                                           LPVOID param) {
  // Builds the window record under the lock, then sends the creation messages without it:
  // WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE, then WM_PARENTNOTIFY to the parent
  // of a child. Any handler may destroy the window, so the code checks for it again between these
  // steps and returns null once it is gone.
  EnsureSystemClasses();
  State& s = GlobalState();
  HWND hwnd = nullptr;
  {
    Lock lock(s.lock);
    std::string name;
    WindowClass* cls = nullptr;
    if (ClassNameOf(s, className, &name))
      cls = FindClassLocked(s, FoldName(name.c_str()), instance, false);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // A message-only window is treated as having no parent, so it joins the top-level list, and
    // WS_CHILD with it fails below.
    if (parent == HWND_MESSAGE) parent = nullptr;
    Window* pw = nullptr;
    if (parent) {
      pw = FindWindowLocked(parent);
      if (!pw) return nullptr;
    } else if (style & WS_CHILD) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    auto w = std::make_unique<Window>();
    hwnd = NewHandleLocked(s);
    w->handle = hwnd;
    w->cls = cls;
    w->proc = cls->proc;
    // A window that is neither child nor popup is overlapped and gets a caption even if the caller
    // did not ask for one.
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    // The window starts hidden whatever was asked. The local style keeps WS_VISIBLE, which is what
    // makes ShowWindow run at the end.
    w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    w->exStyle = exStyle;
    w->instance = instance;
    w->thread = CurrentThreadId();
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    if (style & WS_CHILD) {
      w->parent = parent;
      w->id = reinterpret_cast<LONG_PTR>(menuOrId);
      // The default marker in x decides for y as well, and the one in width for height; a child
      // then gets position 0,0 and an empty size.
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) width = height = 0;
      // Front is the top of the z-order, so a new child goes below its siblings, while a new
      // top-level window is inserted at the front. The previous sibling is therefore the one
      // created just before, which an up-down with UDS_AUTOBUDDY takes as its buddy.
      pw->children.push_back(hwnd);
    } else {
      // A top-level window is owned by the top-level ancestor of the given parent.
      while (pw && pw->parent) pw = PeekWindowLocked(pw->parent);
      w->owner = pw ? pw->handle : nullptr;
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) {
        width = 400;
        height = 300;
      }
      s.topLevel.insert(s.topLevel.begin(), hwnd);
    }
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    w->rect = RECT{x, y, x + width, y + height};
    // The client area equals the whole window until WM_NCCALCSIZE has been answered.
    w->client = w->rect;
    cls->windowCount++;
    s.windows.emplace(HandleToULong(hwnd), std::move(w));
  }
  CurrentQueue();
  CREATESTRUCTA cs{
      param,      instance,  menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
      windowName, className, exStyle};
  // Zero from WM_NCCREATE refuses the window. The last error is set after DestroyWindow, whose own
  // calls could otherwise overwrite it.
  if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  RECT r;
  GetWindowRect(hwnd, &r);
  {
    // The stored rectangle replaces the one from GetWindowRect, because the client area is kept in
    // the same coordinates as w->rect.
    LockedWindow w(hwnd);
    if (w) r = w->rect;
  }
  // The procedure shrinks r in place from the window rectangle to the client rectangle, which is
  // then stored.
  SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
  {
    LockedWindow w(hwnd);
    if (!w) return nullptr;
    w->client = r;
  }
  // Here only -1 refuses the window; 0 and other values let creation go on.
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return nullptr;
  }
  RECT client{};
  RECT rect{};
  LONG_PTR id = 0;
  {
    // Copies what the next messages need, so that they can be sent without the lock.
    LockedWindow w(hwnd);
    if (!w) return nullptr;
    w->created = true;
    client = w->client;
    rect = w->rect;
    id = w->id;
  }
  SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED,
               MAKELPARAM(client.right - client.left, client.bottom - client.top));
  SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
  (void)rect;
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY) && IsWindow(parent)) {
    SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, id),
                 reinterpret_cast<LPARAM>(hwnd));
  }
  if (!IsWindow(hwnd)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Only the thread that created the window may destroy it. The window is hidden, its owned windows
// are destroyed and the focus is moved out of the tree before the tree itself goes. Handlers run
// at several of these steps, so a window that has vanished meanwhile counts as success.
extern "C" WINBASEAPI BOOL DestroyWindow(HWND window) {
  HWND parent = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return FALSE;
    if (w->thread != CurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler that calls DestroyWindow again on the same window gets TRUE at once, which stops
    // endless recursion.
    if (w->destroying) return TRUE;
    w->destroying = true;
    parent = w->parent;
    style = w->style;
    exStyle = w->exStyle;
    id = w->id;
  }
  bool child = (style & WS_CHILD) != 0;
  if (child && !(exStyle & WS_EX_NOPARENTNOTIFY) && IsWindow(parent)) {
    SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, id),
                 reinterpret_cast<LPARAM>(window));
  }
  if (!IsWindow(window)) return TRUE;
  if (style & WS_VISIBLE) {
    if (child) {
      ShowWindow(window, SW_HIDE);
    } else {
      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    }
  }
  if (!IsWindow(window)) return TRUE;
  // Owned top-level windows go first.
  if (!child) {
    // The handles are gathered under the lock and destroyed after it is released, since each
    // destruction sends messages and changes the top-level list. Those already being destroyed are
    // left to the call that is doing it.
    std::vector<HWND> owned;
    {
      Lock lock(GlobalState().lock);
      for (HWND h : GlobalState().topLevel) {
        Window* o = PeekWindowLocked(h);
        if (o && o->owner == window && !o->destroying) owned.push_back(h);
      }
    }
    for (HWND h : owned) DestroyWindow(h);
  }
  // A focus inside the tree that hiding did not move goes to the parent.
  HWND focus = GetFocus();
  if (focus) {
    bool inside;
    {
      Lock lock(GlobalState().lock);
      // The focus window itself or any window below the dying one counts as inside.
      inside = focus == window || IsDescendantLocked(window, focus);
    }
    if (inside) {
      if (child && IsWindow(parent)) {
        SetFocus(parent);
      } else {
        // With no parent to take it, the focus is cleared directly in the queue, without a focus
        // message.
        ThreadQueue& q = CurrentQueue();
        std::lock_guard<std::mutex> ql(q.lock);
        q.focus = nullptr;
      }
    }
  }
  {
    LockedWindow w(window);
    if (w) w->destroying = false;
  }
  // Two passes over the tree: for a parent A with child B the order is WM_DESTROY to A, WM_DESTROY
  // to B, WM_NCDESTROY to B, WM_NCDESTROY to A.
  SendDestroyMessages(window);
  FinalDestroy(window);
  return TRUE;
}

// The answer holds only for the moment, since the lock is released on return. That is why callers
// ask again after each message they send.
extern "C" WINBASEAPI BOOL IsWindow(HWND window) {
  return LockedWindow(window) ? TRUE : FALSE;
}

extern "C" WINBASEAPI BOOL IsChild(HWND parent, HWND window) {
  Lock lock(GlobalState().lock);
  return IsDescendantLocked(parent, window) ? TRUE : FALSE;
}

// The style decides, not the links: a child answers its parent, a popup its owner, and an
// overlapped window null even when it has an owner.
extern "C" WINBASEAPI HWND GetParent(HWND window) {
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  if (w->style & WS_POPUP) return w->owner;
  return nullptr;
}

// Moves the window to another parent, or to the top level when newParent is null. Its style bits
// stay as they are, so GetParent goes on judging it by the old WS_CHILD or WS_POPUP.
extern "C" WINBASEAPI HWND SetParent(HWND window, HWND newParent) {
  State& s = GlobalState();
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return nullptr;
  Window* np = nullptr;
  if (newParent) {
    np = FindWindowLocked(newParent);
    if (!np) return nullptr;
    // A window placed under itself or its own descendant would close a loop, and every walk up the
    // parent links would then run forever.
    if (newParent == window || IsDescendantLocked(window, newParent)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  HWND old = w->parent;
  // Keep the window's place on the screen relative to the new parent's client area.
  POINT origin{0, 0};
  POINT newOrigin{0, 0};
  ClientOriginOnScreen(old, &origin);
  ClientOriginOnScreen(newParent, &newOrigin);
  // With the old client origin at (100,50) and the new at (30,20) the shift is (70,30): a left
  // edge of 10 becomes 80, and 30 + 80 is the same screen column as 100 + 10.
  int dx = origin.x - newOrigin.x;
  int dy = origin.y - newOrigin.y;
  // Must come before w->parent changes, as the old parent tells which list to remove the window
  // from.
  UnlinkLocked(s, w.get());
  w->parent = newParent;
  if (np) {
    np->children.insert(np->children.begin(), window);
  } else {
    s.topLevel.insert(s.topLevel.begin(), window);
  }
  OffsetRect(&w->rect, dx, dy);
  OffsetRect(&w->client, dx, dy);
  // A window that was top-level answers the desktop, so null is left to mean failure.
  return old ? old : GetDesktopWindow();
}

extern "C" WINBASEAPI HWND GetAncestor(HWND window, UINT flags) {
  LockedWindow found(window, LockedWindow::Report);
  Window* w = found.get();
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT:
      while (w->parent) w = PeekWindowLocked(w->parent);
      return w->handle;
    // Climbs to the top parent, then crosses to its owner, and repeats until no owner is found.
    // For a button in a dialog owned by a main window it passes the dialog and answers the main
    // window. An owner that no longer exists ends the climb.
    case GA_ROOTOWNER:
      for (;;) {
        while (w->parent) w = PeekWindowLocked(w->parent);
        Window* o = w->owner ? PeekWindowLocked(w->owner) : nullptr;
        if (!o) return w->handle;
        w = o;
      }
    default:
      return nullptr;
  }
}

// The top byte is 0 and not the window tag, so PeekWindowLocked finds nothing for this handle and
// IsWindow is false for it.
extern "C" WINBASEAPI HWND GetDesktopWindow() {
  // The desktop is not a window of the table: its handle is a fixed value.
  return HandleFromULong<HWND>(0x00010010);
}

// The sibling relations read the list that holds the window, ordered from the top of the z-order
// down, so GW_HWNDPREV is the one above. At either end the answer is null.
extern "C" WINBASEAPI HWND GetWindow(HWND window, UINT relation) {
  State& s = GlobalState();
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return w->owner;
  if (relation == GW_ENABLEDPOPUP) return nullptr;
  const std::vector<HWND>* list = &s.topLevel;
  if (w->parent) {
    Window* p = PeekWindowLocked(w->parent);
    if (!p) return nullptr;
    list = &p->children;
  }
  auto it = std::find(list->begin(), list->end(), window);
  if (it == list->end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST:
      return list->front();
    case GW_HWNDLAST:
      return list->back();
    case GW_HWNDNEXT:
      return it + 1 == list->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return it == list->begin() ? nullptr : *(it - 1);
    default:
      return nullptr;
  }
}

// Null asks for the topmost top-level window; otherwise it is the window's first child.
extern "C" WINBASEAPI HWND GetTopWindow(HWND window) {
  if (!window) {
    Lock lock(GlobalState().lock);
    return GlobalState().topLevel.empty() ? nullptr : GlobalState().topLevel.front();
  }
  return GetWindow(window, GW_CHILD);
}

// Collects the whole tree first and calls proc afterwards without the lock, so the callback may
// create or destroy windows. Those it creates are not visited. With no parent, the top-level
// windows and their descendants are listed.
extern "C" WINBASEAPI BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  std::vector<HWND> stack = parent ? ChildrenOf(parent) : std::vector<HWND>{};
  if (!parent) {
    Lock lock(GlobalState().lock);
    stack = GlobalState().topLevel;
  }
  // Depth first, in z-order.
  std::reverse(stack.begin(), stack.end());
  // The stack is kept reversed so that the topmost window is popped first. With top-level windows
  // A and B, and A1 inside A, it holds B, A, then B, A1, then B, which gives the order A, A1, B.
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    all.push_back(h);
    std::vector<HWND> kids = ChildrenOf(h);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  for (HWND h : all) {
    // A window destroyed by an earlier callback is skipped; a callback that returns zero stops the
    // walk and makes the result FALSE.
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  }
  return TRUE;
}

extern "C" WINBASEAPI DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return 0;
  if (processId) *processId = static_cast<DWORD>(getpid());
  return w->thread;
}

// ---- window longs --------------------------------------------------------------------

namespace {

// The sign is tested before the cast. With 8 extra bytes a 4-byte value fits at index 4, but an
// 8-byte one only at index 0.
bool ExtraRange(const Window* w, int index, size_t size) {
  return index >= 0 && static_cast<size_t>(index) + size <= w->extra.size();
}

// Reads the extra window bytes at index as a T and, when value is given, replaces them;
// returns the old value, or 0 with ERROR_INVALID_INDEX when the bytes are not there.
template <class T>
T ExchangeExtra(Window* w, int index, const T* value) {
  if (!ExtraRange(w, index, sizeof(T))) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  T old;
  // Copied bytewise because the index may be unaligned for T.
  std::memcpy(&old, w->extra.data() + index, sizeof old);
  if (value) std::memcpy(w->extra.data() + index, value, sizeof *value);
  return old;
}

// Changes a style in three steps: WM_STYLECHANGING, the store, WM_STYLECHANGED. The lock is not
// held during the messages, so the window is looked up again before the store.
LONG_PTR SetStyleLong(HWND window, int index, DWORD value) {
  DWORD old;
  {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return 0;
    old = index == GWL_STYLE ? w->style : w->exStyle;
  }
  STYLESTRUCT ss{old, value};
  SendMessageA(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return 0;
    if (index == GWL_STYLE) {
      // Stores ss.styleNew and not value, because the WM_STYLECHANGING handler may have altered
      // it.
      w->style = ss.styleNew;
    } else {
      w->exStyle = ss.styleNew;
    }
  }
  SendMessageA(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  // Goes through LONG so that the sign is extended just as GetWindowLongPtrA does: 0x80000000
  // comes back as a negative number.
  return static_cast<LONG_PTR>(static_cast<LONG>(old));
}

}  // namespace

extern "C" WINBASEAPI LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      // A window with a parent answers that one, any other its owner.
      return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
      return w->userData;
    default:
      break;
  }
  // An index from 0 up reads the extra bytes; a negative one not handled above fails there with
  // ERROR_INVALID_INDEX.
  return ExchangeExtra<LONG_PTR>(w.get(), index, nullptr);
}

// Styles branch off before the lock is taken, because SetStyleLong sends messages. The other
// values are swapped under the lock, without telling the window.
extern "C" WINBASEAPI LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return SetStyleLong(window, index, static_cast<DWORD>(value));
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // A null procedure is refused, so the window keeps one that can be called.
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(w->owner);
      // Sets the owner, not the parent, so for a child nothing changes; SetParent is the call that
      // moves a child.
      if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    default:
      break;
  }
  return ExchangeExtra<LONG_PTR>(w.get(), index, &value);
}

// Extra bytes are read as 4 bytes here and not through the Ptr form, so a class with just 4 extra
// bytes can use index 0. Negative indexes give the low 32 bits of the Ptr result.
extern "C" WINBASEAPI LONG GetWindowLongA(HWND window, int index) {
  if (index >= 0) {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return 0;
    return ExchangeExtra<LONG>(w.get(), index, nullptr);
  }
  return static_cast<LONG>(GetWindowLongPtrA(window, index));
}

// Writes 4 extra bytes and leaves those after them untouched. For a negative index the value is
// sign-extended to pointer size, so a 64-bit pointer needs the Ptr form.
extern "C" WINBASEAPI LONG SetWindowLongA(HWND window, int index, LONG value) {
  if (index >= 0) {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return 0;
    return ExchangeExtra<LONG>(w.get(), index, &value);
  }
  return static_cast<LONG>(SetWindowLongPtrA(window, index, value));
}

// ---- text ----------------------------------------------------------------------------

extern "C" WINBASEAPI BOOL SetWindowTextA(HWND window, LPCSTR text) {
  // Keeps no text itself: WM_SETTEXT hands it to the window procedure, whose answer decides the
  // result. Null is sent as an empty string.
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                         : FALSE;
}

extern "C" WINBASEAPI int GetWindowTextA(HWND window, LPSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  // Terminated before anything can fail, so the caller reads an empty string when the window is
  // gone.
  buffer[0] = 0;
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                       reinterpret_cast<LPARAM>(buffer)));
}

extern "C" WINBASEAPI int GetWindowTextLengthA(HWND window) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

// ---- properties ----------------------------------------------------------------------

extern "C" WINBASEAPI BOOL SetPropA(HWND window, LPCSTR name, HANDLE data) {
  // Names given as atoms are refused. Other names are folded, so "Data" and "DATA" are one
  // property, and setting it again replaces the value and keeps a single entry.
  if (!name || IS_INTRESOURCE(name)) return FALSE;
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return FALSE;
  std::string folded = FoldName(name);
  for (auto& p : w->props) {
    if (p.first == folded) {
      p.second = data;
      return TRUE;
    }
  }
  w->props.emplace_back(folded, data);
  return TRUE;
}

// Null means that the property is missing or that null was stored; the two cannot be told apart
// here.
extern "C" WINBASEAPI HANDLE GetPropA(HWND window, LPCSTR name) {
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return nullptr;
  std::string folded = FoldName(name);
  for (auto& p : w->props) {
    if (p.first == folded) return p.second;
  }
  return nullptr;
}

// Hands the stored value back without freeing it, so releasing what it refers to is up to the
// caller.
extern "C" WINBASEAPI HANDLE RemovePropA(HWND window, LPCSTR name) {
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return nullptr;
  std::string folded = FoldName(name);
  for (auto it = w->props.begin(); it != w->props.end(); ++it) {
    if (it->first == folded) {
      HANDLE data = it->second;
      w->props.erase(it);
      return data;
    }
  }
  return nullptr;
}
