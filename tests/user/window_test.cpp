// Windows: message order on create, resize, focus and destroy; handles; classes.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "win32/gdi_text.h"

#include "recorder.h"

using namespace kelv::test;

namespace {

// The tests act on windows directly and check the messages, handles, focus and return values that
// follow. MakeRecorder windows log into the shared Records() list, which a test clears just before
// the action it measures and then reads through Names() or record by record. There is no fixture:
// records of one test stay until the next clear, and tests destroy their windows themselves, a top
// window taking its children along. kPaint names the messages left out of comparisons, so that
// painting and dialog-code queries do not disturb the expected order.
const std::vector<UINT> kPaint{WM_PAINT, WM_ERASEBKGND, WM_GETDLGCODE};

TEST(Window, CreateSendsMessagesInOrder) {
  HWND top = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 10, 10, 300, 200);
  ASSERT_TRUE(top);
  // Cleared after the creation of top, so its one remaining record is what creating the child sent
  // to it.
  Records().clear();
  HWND child = MakeRecorder(top, 7, WS_CHILD | WS_VISIBLE, 5, 6, 50, 40);
  ASSERT_TRUE(child);
  std::vector<std::string> expected{
      "WM_NCCREATE",   "WM_NCCALCSIZE",        "WM_CREATE",          "WM_SIZE", "WM_MOVE",
      "WM_SHOWWINDOW", "WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED"};
  EXPECT_EQ(Names(child, kPaint), expected);
  EXPECT_EQ(Names(top, kPaint), std::vector<std::string>{"WM_PARENTNOTIFY"});
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  RECT r;
  GetWindowRect(child, &r);
  POINT o{0, 0};
  // A child's position counts from its parent's client area, while GetWindowRect answers in screen
  // coordinates. Mapping the client origin to the screen makes the two comparable.
  ClientToScreen(top, &o);
  EXPECT_EQ(r.left - o.x, 5);
  EXPECT_EQ(r.top - o.y, 6);
  DestroyWindow(top);
}

TEST(Window, ResizeSendsPositionMessagesThenMoveAndSize) {
  HWND top = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 0, 0, 300, 200);
  HWND child = MakeRecorder(top, 1, WS_CHILD | WS_VISIBLE, 0, 0, 50, 40);
  // The cases share one window and build on each other. It goes to 10,10 at 60 by 50, then only
  // widens to 80, then only moves to x 30. The last case asks for the place and size already
  // reached, so WM_WINDOWPOSCHANGING is all that is sent. WM_NCCALCSIZE, like WM_SIZE, appears
  // only where the size changes.
  struct Case {
    int x, y, w, h;
    UINT flags;
    std::vector<std::string> expected;
  } cases[] = {
      {10,
       10,
       60,
       50,
       SWP_NOZORDER,
       {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_MOVE", "WM_SIZE"}},
      {10,
       10,
       80,
       50,
       SWP_NOZORDER | SWP_NOMOVE,
       {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_SIZE"}},
      {30,
       10,
       0,
       0,
       SWP_NOZORDER | SWP_NOSIZE,
       {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED", "WM_MOVE"}},
      {30, 10, 80, 50, SWP_NOZORDER, {"WM_WINDOWPOSCHANGING"}},
  };
  for (const Case& c : cases) {
    Records().clear();
    ASSERT_TRUE(SetWindowPos(child, nullptr, c.x, c.y, c.w, c.h, c.flags));
    EXPECT_EQ(Names(child, kPaint), c.expected) << c.x << "," << c.w;
  }
  // WM_SIZE carries the client size.
  Records().clear();
  // The child has no border or caption, so 33 by 22 is its client size as well. WM_SIZE packs the
  // width in the low word and the height in the high word.
  SetWindowPos(child, nullptr, 0, 0, 33, 22, SWP_NOZORDER | SWP_NOMOVE);
  for (const Record& r : Records()) {
    if (r.window == child && r.message == WM_SIZE) {
      EXPECT_EQ(LOWORD(r.lParam), 33);
      EXPECT_EQ(HIWORD(r.lParam), 22);
    }
  }
  DestroyWindow(top);
}

TEST(Window, DestroyGoesParentFirstThenChildrenBeforeParentsNcDestroy) {
  HWND top = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 0, 0, 300, 200);
  HWND a = MakeRecorder(top, 1, WS_CHILD, 0, 0, 10, 10);
  HWND a1 = MakeRecorder(a, 11, WS_CHILD, 0, 0, 5, 5);
  HWND b = MakeRecorder(top, 2, WS_CHILD, 0, 0, 10, 10);
  Records().clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> seen;
  for (const Record& r : Records()) {
    if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) seen.push_back({r.window, r.message});
  }
  // WM_DESTROY goes down the tree, each parent before its children: top, a, a1, then b.
  // WM_NCDESTROY goes from the bottom up, so a1 precedes a, and top comes last.
  std::vector<std::pair<HWND, UINT>> expected{
      {top, WM_DESTROY},  {a, WM_DESTROY},   {a1, WM_DESTROY},  {b, WM_DESTROY},
      {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {b, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(seen, expected);
  for (HWND h : {top, a, a1, b}) EXPECT_FALSE(IsWindow(h));
}

TEST(Window, StaleAndForeignHandlesAreRefused) {
  HWND w = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 0, 0, 10, 10);
  ASSERT_TRUE(DestroyWindow(w));
  // Covers a handle whose window is gone, two made-up numbers, and a valid handle of another kind,
  // a brush.
  HWND foreign[] = {w, HandleFromULong<HWND>(0x12345678), HandleFromULong<HWND>(1),
                    static_cast<HWND>(static_cast<void*>(CreateSolidBrush(0)))};
  for (HWND h : foreign) {
    SetLastError(0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // Reset again because SendMessageA has just set the same error; without this the next check
    // would pass even if DestroyWindow set none.
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, 1, 1, SWP_NOZORDER));
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
    EXPECT_EQ(GetWindowLongPtrA(h, GWL_STYLE), 0);
    RECT r;
    EXPECT_FALSE(GetWindowRect(h, &r));
  }
  // The value must fit in 32 bits, so that it survives being stored in a 32-bit field and widened
  // again.
  EXPECT_LE(reinterpret_cast<uintptr_t>(w), 0xFFFFFFFFu);
  // A new window does not reuse the old value.
  HWND next = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 0, 0, 10, 10);
  EXPECT_NE(next, w);
  DestroyWindow(next);
}

TEST(Window, FocusChangeSendsKillThenSet) {
  HWND top = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 0, 0, 300, 200);
  HWND a = MakeRecorder(top, 1, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10);
  HWND b = MakeRecorder(top, 2, WS_CHILD | WS_VISIBLE, 20, 0, 10, 10);
  SetFocus(a);
  // Cleared after the first SetFocus, so that only the change from a to b is counted.
  Records().clear();
  EXPECT_EQ(SetFocus(b), a);
  // Fatal on a mismatch, because the lines below index the first two records.
  ASSERT_EQ(Records().size(), 2u);
  EXPECT_EQ(Records()[0].window, a);
  EXPECT_EQ(Records()[0].message, static_cast<UINT>(WM_KILLFOCUS));
  // WM_KILLFOCUS carries the window that gains the focus.
  EXPECT_EQ(Records()[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(Records()[1].window, b);
  EXPECT_EQ(Records()[1].message, static_cast<UINT>(WM_SETFOCUS));
  EXPECT_EQ(GetFocus(), b);
  // A disabled window cannot take the focus; disabling the focus drops it.
  EnableWindow(a, FALSE);
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(GetFocus(), b);
  Records().clear();
  // EnableWindow returns whether the window was disabled before: false here, true when it is
  // enabled again below.
  EXPECT_FALSE(EnableWindow(b, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  // The focus has to go before WM_ENABLE reports the new state.
  EXPECT_EQ(Names(b, kPaint),
            (std::vector<std::string>{"WM_CANCELMODE", "WM_KILLFOCUS", "WM_ENABLE"}));
  EXPECT_TRUE(EnableWindow(b, TRUE));
  DestroyWindow(top);
}

TEST(Window, HidingOrDestroyingTheFocusMovesItToTheParent) {
  HWND top = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 0, 0, 300, 200);
  HWND a = MakeRecorder(top, 1, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10);
  HWND b = MakeRecorder(top, 2, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10);
  SetFocus(a);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
  SetFocus(b);
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), top);
  DestroyWindow(top);
  // top has no parent to pass the focus to, so nobody holds it.
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST(Window, RegisteredMessagesAreOnePerNameWhateverTheCase) {
  UINT a = RegisterWindowMessageA("Talix.Parent.Destroy");
  UINT b = RegisterWindowMessageA("talix.parent.DESTROY");
  UINT c = RegisterWindowMessageA("Talix.Other");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  for (UINT v : {a, c}) {
    // 0xC000 to 0xFFFF is the range for registered messages, apart from WM_USER and the other
    // fixed numbers.
    EXPECT_GE(v, 0xC000u);
    EXPECT_LE(v, 0xFFFFu);
  }
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

TEST(Window, ClassesRegisterOnceAndStayWhileWindowsExist) {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = "Talix.RedrawH.Test";
  ATOM atom = RegisterClassA(&wc);
  ASSERT_NE(atom, 0);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  WNDCLASSA out{};
  // Class names are matched without regard to case, so the lower-case spelling finds the same
  // class.
  ASSERT_TRUE(GetClassInfoA(nullptr, "talix.redrawh.test", &out));
  EXPECT_EQ(out.style, static_cast<UINT>(CS_DBLCLKS | CS_HREDRAW));
  // The atom from RegisterClassA works in place of the class name.
  HWND w = CreateWindowExA(0, MAKEINTATOM(atom), "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_TRUE(w);
  EXPECT_FALSE(UnregisterClassA("Talix.RedrawH.Test", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  // The window has to go first: the same UnregisterClassA call that failed above succeeds once no
  // window of the class exists.
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassA("Talix.RedrawH.Test", nullptr));
  EXPECT_FALSE(CreateWindowExA(0, "Talix.RedrawH.Test", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr,
                               nullptr, nullptr, nullptr));
}

TEST(Window, LongsTextAndSubclassing) {
  HWND w = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 0, 0, 10, 10);
  EXPECT_TRUE(SetWindowTextA(w, "Hello"));
  char buffer[4];
  std::memset(buffer, 0xBD, sizeof buffer);
  // The size includes the terminator, so 4 bytes hold "Hel" and the count is 3. The length query
  // still answers 5 for the full text.
  EXPECT_EQ(GetWindowTextA(w, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "Hel");
  EXPECT_EQ(GetWindowTextLengthA(w), 5);
  SetWindowLongPtrA(w, GWLP_USERDATA, 0x1234);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 0x1234);
  // The class reserves no extra window bytes, so offset 64 is out of range. Since 0 may also be a
  // stored value, the error code is what tells them apart.
  EXPECT_EQ(GetWindowLongPtrA(w, 64), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  // Static because only a lambda without captures converts to a WNDPROC, and this one must still
  // reach both variables.
  static WNDPROC previous = nullptr;
  static int seen = 0;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      w, GWLP_WNDPROC,
      reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Answered here, before the count and without the old procedure, so only WM_USER + 6
        // raises seen, to 1.
        if (m == WM_USER + 5) return 77;
        ++seen;
        return CallWindowProcA(previous, h, m, wp, lp);
      })));
  EXPECT_EQ(SendMessageA(w, WM_USER + 5, 0, 0), 77);
  SendMessageA(w, WM_USER + 6, 0, 0);
  EXPECT_EQ(seen, 1);
  DestroyWindow(w);
}

TEST(Window, PostedMessagesAreQueuedAndDroppedWithTheirWindow) {
  HWND w = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 0, 0, 10, 10);
  HWND gone = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 0, 0, 10, 10);
  PostMessageA(w, WM_USER + 1, 1, 2);
  PostMessageA(gone, WM_USER + 2, 0, 0);
  // Destroying the window discards its queued message, so the second peek below must find nothing.
  DestroyWindow(gone);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_EQ(m.hwnd, w);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER, WM_USER + 100, PM_REMOVE));
  // WM_QUIT comes whatever the filter.
  PostQuitMessage(3);
  // GetMessageA returns FALSE for WM_QUIT, and wParam holds the exit code. Reading it also takes
  // it off the queue, so later tests do not meet it.
  EXPECT_EQ(GetMessageA(&m, nullptr, WM_USER, WM_USER), FALSE);
  EXPECT_EQ(m.wParam, 3u);
  DestroyWindow(w);
}

TEST(Window, AnotherThreadsSendIsHandledOnTheOwnerThread) {
  HWND w = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 0, 0, 10, 10);
  Records().clear();
  LRESULT got = -1;
  std::thread t(
      [&] { got = SendMessageA(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("from thread")); });
  // A message sent by another thread runs only when the owner looks for messages, and PeekMessageA
  // delivers it even with PM_NOREMOVE. Joining before that would deadlock, as the sender waits for
  // this thread. The procedure runs here too, so Records() stays on one thread.
  MSG m;
  while (Records().empty()) PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  t.join();
  EXPECT_EQ(got, TRUE);
  char text[32];
  GetWindowTextA(w, text, sizeof text);
  EXPECT_STREQ(text, "from thread");
  // Only the thread that created a window may destroy it, so this call must fail and leave w for
  // the last line.
  std::thread t2([&] { got = DestroyWindow(w); });
  t2.join();
  EXPECT_FALSE(got);
  EXPECT_TRUE(DestroyWindow(w));
}

TEST(Window, DeferredBatchMovesEveryWindowInOrder) {
  HWND top = MakeRecorder(nullptr, 0, WS_OVERLAPPED, 0, 0, 300, 200);
  HWND a = MakeRecorder(top, 1, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10);
  HWND b = MakeRecorder(top, 2, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10);
  HDWP batch = BeginDeferWindowPos(2);
  // The batch handle may change with each call, so the returned one replaces it.
  batch = DeferWindowPos(batch, a, nullptr, 5, 5, 20, 20, SWP_NOZORDER);
  batch = DeferWindowPos(batch, b, nullptr, 40, 5, 20, 20, SWP_NOZORDER | SWP_HIDEWINDOW);
  ASSERT_TRUE(batch);
  Records().clear();
  ASSERT_TRUE(EndDeferWindowPos(batch));
  RECT r;
  GetClientRect(a, &r);
  EXPECT_EQ(r.right, 20);
  EXPECT_FALSE(IsWindowVisible(b));
  ASSERT_FALSE(Records().empty());
  EXPECT_EQ(Records().front().window, a);
  // The first EndDeferWindowPos used up the batch, and a second one must fail.
  EXPECT_FALSE(EndDeferWindowPos(batch));
  HDWP bad = BeginDeferWindowPos(1);
  // A handle that names no window makes the call return null.
  EXPECT_EQ(DeferWindowPos(bad, HandleFromULong<HWND>(0x30FFFFFE), nullptr, 0, 0, 1, 1, 0),
            nullptr);
  DestroyWindow(top);
}

}  // namespace
