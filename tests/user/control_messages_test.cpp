// What each control tells its parent when a user works it: every control gets one table
// of user actions (through the input helpers) and the notifications each must give, in
// order, as (message, control id, notification code) and, for scroll messages, the
// position they carry.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "recorder.h"
#include "win32/kelv_input.h"

using namespace kelv::test;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// One user action and the notifications it must give, in order.
struct Step {
  const char* action;
  std::function<BOOL()> act;
  std::vector<Notice> expected;
};

struct ControlMessages : ::testing::Test {
  HWND parent = nullptr;

  void SetUp() override {
    parent = MakeRecorder(nullptr, 0, WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300);
    ASSERT_TRUE(parent);
  }
  void TearDown() override {
    DestroyWindow(parent);
    Records().clear();
  }

  HWND Make(const char* cls, const char* text, DWORD style, int id, RECT r) {
    HWND h = CreateWindowExA(0, cls, text, kChild | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    EXPECT_TRUE(h) << cls;
    return h;
  }

  // Runs the steps in order; each must be accepted and give exactly its notifications.
  void Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.action);
      Records().clear();
      EXPECT_TRUE(step.act());
      EXPECT_EQ(Notices(parent), step.expected);
    }
  }
};

TEST_F(ControlMessages, Trackbar) {
  HWND tb = Make(TRACKBAR_CLASSA, "", WS_TABSTOP, 10, RECT{10, 10, 210, 40});
  // Ten steps: a page is a fifth of the range, a line one step.
  SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  auto key = [tb](UINT vk) { return [tb, vk] { return KelvPressKey(tb, vk); }; };
  Run({
      {"Right arrow",
       key(VK_RIGHT),
       {{WM_HSCROLL, 10, TB_LINEDOWN}, {WM_HSCROLL, 10, TB_ENDTRACK}}},
      {"Page Down", key(VK_NEXT), {{WM_HSCROLL, 10, TB_PAGEDOWN}, {WM_HSCROLL, 10, TB_ENDTRACK}}},
      {"End", key(VK_END), {{WM_HSCROLL, 10, TB_BOTTOM}, {WM_HSCROLL, 10, TB_ENDTRACK}}},
      // A key that cannot move the thumb tells nothing but the end of the move.
      {"End at the end", key(VK_END), {{WM_HSCROLL, 10, TB_ENDTRACK}}},
      {"Page Up", key(VK_PRIOR), {{WM_HSCROLL, 10, TB_PAGEUP}, {WM_HSCROLL, 10, TB_ENDTRACK}}},
      {"Home", key(VK_HOME), {{WM_HSCROLL, 10, TB_TOP}, {WM_HSCROLL, 10, TB_ENDTRACK}}},
      {"Left arrow at the start", key(VK_LEFT), {{WM_HSCROLL, 10, TB_ENDTRACK}}},
      // The helper moves the pointer in four equal steps, 110 pixels in all (18.3
      // pixels a position); each new position is tracked, the last one reported.
      {"Drag the thumb to 6",
       [tb] { return KelvDragTrackbar(tb, 6); },
       {{WM_HSCROLL, 10, TB_THUMBTRACK, 1},
        {WM_HSCROLL, 10, TB_THUMBTRACK, 3},
        {WM_HSCROLL, 10, TB_THUMBTRACK, 4},
        {WM_HSCROLL, 10, TB_THUMBTRACK, 6},
        {WM_HSCROLL, 10, TB_THUMBPOSITION, 6},
        {WM_HSCROLL, 10, TB_ENDTRACK}}},
      {"Click the channel before the thumb",
       [tb] { return KelvClickAt(tb, 20, 15); },
       {{WM_HSCROLL, 10, TB_PAGEUP}, {WM_HSCROLL, 10, TB_ENDTRACK}}},
  });
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 4);
}

TEST_F(ControlMessages, ComboBox) {
  HWND combo = Make("COMBOBOX", "", CBS_DROPDOWNLIST | WS_TABSTOP, 20, RECT{10, 10, 110, 110});
  for (const char* s : {"One", "Two", "Three"})
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  auto key = [combo](UINT vk) { return [combo, vk] { return KelvPressKey(combo, vk); }; };
  Run({
      {"Pick Two",
       [combo] { return KelvPickComboItem(combo, 1); },
       {{WM_COMMAND, 20, CBN_SETFOCUS},
        {WM_COMMAND, 20, CBN_DROPDOWN},
        {WM_COMMAND, 20, CBN_SELENDOK},
        {WM_COMMAND, 20, CBN_CLOSEUP},
        {WM_COMMAND, 20, CBN_SELCHANGE}}},
      {"Down arrow", key(VK_DOWN), {{WM_COMMAND, 20, CBN_SELCHANGE}}},
      {"Down arrow on the last item", key(VK_DOWN), {}},
      {"F4 opens the list", key(VK_F4), {{WM_COMMAND, 20, CBN_DROPDOWN}}},
      {"Escape closes it without a choice",
       key(VK_ESCAPE),
       {{WM_COMMAND, 20, CBN_SELENDCANCEL}, {WM_COMMAND, 20, CBN_CLOSEUP}}},
      // From Three, the next item that begins with t is Two, after wrapping around.
      {"T selects the next item beginning with it", key('T'), {{WM_COMMAND, 20, CBN_SELCHANGE}}},
      {"Leave", [combo] { return KelvLeaveField(combo); }, {{WM_COMMAND, 20, CBN_KILLFOCUS}}},
  });
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(ControlMessages, Edit) {
  HWND edit = Make("EDIT", "", ES_AUTOHSCROLL | WS_TABSTOP, 30, RECT{10, 10, 130, 30});
  SendMessageA(edit, EM_LIMITTEXT, 3, 0);
  auto type = [edit](const char* text, bool replace) {
    return [edit, text, replace] { return KelvTypeText(edit, text, replace); };
  };
  auto key = [edit](UINT vk) { return [edit, vk] { return KelvPressKey(edit, vk); }; };
  Run({
      {"Type ab",
       type("ab", false),
       {{WM_COMMAND, 30, EN_SETFOCUS},
        {WM_COMMAND, 30, EN_UPDATE},
        {WM_COMMAND, 30, EN_CHANGE},
        {WM_COMMAND, 30, EN_UPDATE},
        {WM_COMMAND, 30, EN_CHANGE}}},
      // The third character fills the limit; the fourth is refused.
      {"Type cd past the limit",
       type("cd", false),
       {{WM_COMMAND, 30, EN_UPDATE}, {WM_COMMAND, 30, EN_CHANGE}, {WM_COMMAND, 30, EN_MAXTEXT}}},
      {"Backspace", key(VK_BACK), {{WM_COMMAND, 30, EN_UPDATE}, {WM_COMMAND, 30, EN_CHANGE}}},
      {"Left arrow moves the caret only", key(VK_LEFT), {}},
      {"Replace the text with 9",
       type("9", true),
       {{WM_COMMAND, 30, EN_UPDATE}, {WM_COMMAND, 30, EN_CHANGE}}},
      {"Leave", [edit] { return KelvLeaveField(edit); }, {{WM_COMMAND, 30, EN_KILLFOCUS}}},
  });
  char text[8] = {};
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "9");
}

TEST_F(ControlMessages, ListBox) {
  HWND list = Make("LISTBOX", "", LBS_NOTIFY | WS_TABSTOP, 40, RECT{10, 10, 110, 90});
  for (const char* s : {"Red", "Green", "Blue", "Cyan"})
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  auto pick = [list](int index) {
    return [list, index] { return KelvPickComboItem(list, index); };
  };
  auto key = [list](UINT vk) { return [list, vk] { return KelvPressKey(list, vk); }; };
  Run({
      {"Pick Blue", pick(2), {{WM_COMMAND, 40, LBN_SETFOCUS}, {WM_COMMAND, 40, LBN_SELCHANGE}}},
      {"Pick Blue again", pick(2), {}},
      {"Down arrow", key(VK_DOWN), {{WM_COMMAND, 40, LBN_SELCHANGE}}},
      {"Down arrow on the last item", key(VK_DOWN), {}},
      {"Home", key(VK_HOME), {{WM_COMMAND, 40, LBN_SELCHANGE}}},
      {"Leave", [list] { return KelvLeaveField(list); }, {{WM_COMMAND, 40, LBN_KILLFOCUS}}},
  });
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(ControlMessages, Toolbar) {
  HWND tb = Make(TOOLBARCLASSNAMEA, "", CCS_NODIVIDER | CCS_NORESIZE, 50, RECT{0, 0, 200, 26});
  SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBBUTTON buttons[] = {
      {0, 101, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {1, 102, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, 0},
      {2, 103, 0, TBSTYLE_BUTTON, {}, 0, 0},
  };
  SendMessageA(tb, TB_ADDBUTTONSA, 3, reinterpret_cast<LPARAM>(buttons));
  RECT disabled{};
  SendMessageA(tb, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&disabled));
  auto click = [tb](int id) { return [tb, id] { return KelvClickToolbarButton(tb, id); }; };
  // The command goes to the parent as WM_COMMAND from the button's command id.
  auto clicked = [](int id) {
    return std::vector<Notice>{{WM_NOTIFY, 50, static_cast<UINT>(TBN_BEGINDRAG)},
                               {WM_NOTIFY, 50, static_cast<UINT>(TBN_ENDDRAG)},
                               {WM_COMMAND, id, BN_CLICKED},
                               {WM_NOTIFY, 50, static_cast<UINT>(NM_CLICK)}};
  };
  Run({
      {"Click a button", click(101), clicked(101)},
      {"Click a check button", click(102), clicked(102)},
      {"Click the check button again", click(102), clicked(102)},
      {"Click a disabled button",
       [tb, disabled] {
         return KelvClickAt(tb, (disabled.left + disabled.right) / 2,
                            (disabled.top + disabled.bottom) / 2);
       },
       {}},
  });
  EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONCHECKED, 102, 0));
}

TEST_F(ControlMessages, UpDown) {
  HWND edit = Make("EDIT", "", ES_NUMBER | WS_TABSTOP, 60, RECT{10, 10, 70, 30});
  HWND ud =
      Make(UPDOWN_CLASSA, "", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 61,
           RECT{0, 0, 0, 0});
  ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(ud, UDM_GETBUDDY, 0, 0)), edit);
  SendMessageA(ud, UDM_SETRANGE32, 0, 3);
  SendMessageA(ud, UDM_SETPOS32, 0, 1);
  // Each step asks the parent first, then writes the buddy (whose text changes), then
  // reports the new position.
  auto step = [](int pos) {
    return std::vector<Notice>{{WM_NOTIFY, 61, static_cast<UINT>(UDN_DELTAPOS)},
                               {WM_COMMAND, 60, EN_UPDATE},
                               {WM_COMMAND, 60, EN_CHANGE},
                               {WM_VSCROLL, 61, SB_THUMBPOSITION, pos}};
  };
  auto join = [](std::initializer_list<std::vector<Notice>> parts) {
    std::vector<Notice> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Notice endScroll2{WM_VSCROLL, 61, SB_ENDSCROLL, 2};
  const Notice endScroll0{WM_VSCROLL, 61, SB_ENDSCROLL, 0};
  Run({
      // The press gives the edit buddy the focus first; the release ends the scroll.
      {"Click the up arrow", [ud] { return KelvHoldUpDown(ud, true, 0); },
       join({{{WM_COMMAND, 60, EN_SETFOCUS}}, step(2), {endScroll2}})},
      {"Up arrow in the buddy", [ud] { return KelvPressKey(ud, VK_UP); }, step(3)},
      // At the maximum nothing is written, and the parent still hears of the position.
      {"Up arrow at the maximum",
       [ud] { return KelvPressKey(ud, VK_UP); },
       {{WM_NOTIFY, 61, static_cast<UINT>(UDN_DELTAPOS)}, {WM_VSCROLL, 61, SB_THUMBPOSITION, 3}}},
      {"Hold the down arrow for two repeats", [ud] { return KelvHoldUpDown(ud, false, 2); },
       join({step(2), step(1), step(0), {endScroll0}})},
  });
}

TEST_F(ControlMessages, Button) {
  HWND check =
      Make("BUTTON", "Lock", BS_AUTOCHECKBOX | BS_NOTIFY | WS_TABSTOP, 70, RECT{10, 10, 110, 26});
  HWND first =
      Make("BUTTON", "Near", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 71, RECT{10, 30, 110, 46});
  HWND second = Make("BUTTON", "Far", BS_AUTORADIOBUTTON, 72, RECT{10, 50, 110, 66});
  HWND push =
      Make("BUTTON", "Apply", BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 73, RECT{10, 70, 90, 94});
  auto click = [](HWND h) { return [h] { return KelvClick(h); }; };
  auto space = [](HWND h) { return [h] { return KelvPressKey(h, VK_SPACE); }; };
  Run({
      // BS_NOTIFY adds the focus changes to the click.
      {"Click the check box",
       click(check),
       {{WM_COMMAND, 70, BN_SETFOCUS}, {WM_COMMAND, 70, BN_CLICKED}}},
      {"Space on the check box", space(check), {{WM_COMMAND, 70, BN_CLICKED}}},
      // Unchecking the other radio button of the group tells nothing.
      {"Click the second radio button",
       click(second),
       {{WM_COMMAND, 70, BN_KILLFOCUS}, {WM_COMMAND, 72, BN_CLICKED}}},
      {"Click the first radio button", click(first), {{WM_COMMAND, 71, BN_CLICKED}}},
      {"Click the push button", click(push), {{WM_COMMAND, 73, BN_CLICKED}}},
      {"Space on the push button", space(push), {{WM_COMMAND, 73, BN_CLICKED}}},
  });
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(first, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(second, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

}  // namespace
