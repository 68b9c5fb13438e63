// Dialogs from templates and the controls on them, driven through the input helpers.
#include <gtest/gtest.h>

#include "support/run_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recorder.h"
#include "win32/gdi_text.h"
#include "win32/kelv_input.h"
#include "win32/kelv_paint.h"

using namespace kelv::test;
using kelv::res::DialogControl;
using kelv::res::DialogTemplate;

namespace {

// Builds a child dialog page from an in-memory template under a recording host window, works its
// controls through the input helpers, then checks the controls' state and what the page was told.
// The fixture's dialog procedure logs each message it gets into the shared Records() list, and
// PageNotifications() turns the page's share into short strings such as "104:cmd768" (control id,
// notification code) or "h:4:15" (scroll code, position). Because that list only grows, a test
// that compares notifications clears it between its own set-up messages and the action. Further
// tests cover a toolbar on its own host, the page rendered to pixels and a PNG, and the dialog
// font.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// A page like the plug-ins' option pages: a group of two radio buttons, a check box, an
// edit with an up-down, a combo, a trackbar, a placeholder frame and a label.
const DialogControl kControls[] = {
    {"BUTTON", "Direction", 100, 4, 4, 98, 36, kChild | BS_GROUPBOX, 0},
    {"BUTTON", "Clockwise", 101, 10, 14, 80, 10,
     kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0},
    {"BUTTON", "Counter-clockwise", 102, 10, 26, 80, 10, kChild | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", "Lock sizes", 103, 4, 44, 80, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP,
     0},
    {"EDIT", "15", 104, 4, 58, 50, 12,
     kChild | ES_LEFT | ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0},
    {"msctls_updown32", "", 105, 0, 0, 0, 0,
     kChild | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0},
    {"COMBOBOX", "", 106, 4, 74, 60, 60, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0},
    {"msctls_trackbar32", "", 107, 4, 92, 98, 15, kChild | WS_TABSTOP, 0},
    {"STATIC", "", 108, 4, 110, 98, 12, kChild | SS_BLACKFRAME, 0},
    {"STATIC", "Amount: 50%", 109, 4, 126, 98, 8, kChild | SS_RIGHT, 0},
};
// The order of kControls matters to this page. UDS_AUTOBUDDY makes the up-down take the control
// before it, edit 104, and the radio group runs from WS_GROUP on 101 up to the next WS_GROUP on
// 103. The template has no WS_VISIBLE, so the page starts hidden. The control count comes from the
// array, so a new entry needs no change here.
const DialogTemplate kPage{500,
                           WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | DS_CONTROL | DS_SETFONT,
                           0,
                           0,
                           0,
                           106,
                           151,
                           "",
                           "MS Sans Serif",
                           8,
                           kControls,
                           sizeof(kControls) / sizeof(kControls[0])};

struct Fixture : ::testing::Test {
  HWND host = nullptr;
  HWND page = nullptr;
  // Logs the message before acting on it, so WM_INITDIALOG itself lands in Records(). It uses h
  // and not the page field, because messages arrive while CreateDialogIndirectParamA is still
  // running and page is not yet assigned. FALSE leaves a message to the dialog manager's default
  // handling.
  static INT_PTR CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Records().push_back(MakeRecord(h, m, w, l));
    if (m == WM_INITDIALOG) {
      // For WM_INITDIALOG, l is the last argument of CreateDialogIndirectParamA, here 0x5151;
      // keeping it as user data lets a test read it back after creation.
      SetWindowLongPtrA(h, GWLP_USERDATA, l);
      return TRUE;
    }
    return FALSE;
  }
  void SetUp() override {
    host = MakeRecorder(nullptr, 0, WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 400);
    // Drops the host's own creation messages but keeps those of the page created next, which the
    // WM_INITDIALOG test reads.
    Records().clear();
    page = CreateDialogIndirectParamA(nullptr, &kPage, host, Proc, 0x5151);
    ASSERT_TRUE(page);
    ShowWindow(page, SW_SHOW);
  }
  // Destroying the host also destroys its child page and the controls on it, so page needs no call
  // of its own.
  void TearDown() override { DestroyWindow(host); }
  HWND Item(int id) { return GetDlgItem(page, id); }
  std::vector<std::string> PageNotifications() { return Notifications(page); }
};

TEST_F(Fixture, FontGoesToEveryControlBeforeInitDialog) {
  int fonts = 0;
  bool initSeen = false;
  for (const Record& r : Records()) {
    // The host records into the same list, so messages for other windows are skipped.
    if (r.window != page) continue;
    if (r.message == WM_INITDIALOG) {
      initSeen = true;
      EXPECT_EQ(r.lParam, 0x5151);
    }
  }
  EXPECT_TRUE(initSeen);
  EXPECT_EQ(GetWindowLongPtrA(page, GWLP_USERDATA), 0x5151);
  for (const auto& c : kControls) {
    HWND h = Item(static_cast<int>(c.id));
    ASSERT_TRUE(h) << c.id;
    // Asks each control for its font once creation is over. Of the ten controls, 105 and 107
    // answer null, which leaves eight.
    if (SendMessageA(h, WM_GETFONT, 0, 0)) ++fonts;
  }
  EXPECT_EQ(fonts, 8);  // trackbars and up-downs keep no font
  // A hidden child page does not take the focus.
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(GetWindowLongA(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
}

// Positions and sizes are each scaled and rounded to the nearest pixel, halves upwards, and only
// then added. For control 100 the top is 4*13/8 = 6.5, so 7, and the height 36*13/8 = 58.5, so 59;
// the bottom is 7 + 59 = 66, whereas scaling the bottom edge, 40*13/8, would give 65.
TEST_F(Fixture, ControlsSitAtTheirDialogUnitRectangles) {
  struct Case {
    int id;
    RECT expected;
  } cases[] = {
      {100, {6, 7, 6 + 147, 7 + 59}},      // 4,4 98x36 -> x*6/4, y*13/8
      {101, {15, 23, 15 + 120, 23 + 16}},  // 10,14 80x10
      {103, {6, 72, 6 + 120, 72 + 16}},    // 4,44
      {107, {6, 150, 6 + 147, 150 + 24}},  // 4,92 98x15
      {108, {6, 179, 6 + 147, 179 + 20}},  // 4,110 98x12
  };
  for (const Case& c : cases) {
    RECT r;
    GetWindowRect(Item(c.id), &r);
    // GetWindowRect gives screen coordinates; the RECT is passed as two POINTs to bring both
    // corners into the page's client area.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.expected.left) << c.id;
    EXPECT_EQ(r.top, c.expected.top) << c.id;
    EXPECT_EQ(r.right, c.expected.right) << c.id;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.id;
  }
  RECT client;
  GetClientRect(page, &client);
  // The page is 106x151 units: 106*6/4 = 159 and 151*13/8 = 245.4, so 245. MapDialogRect must
  // reach the same numbers from the page's font.
  EXPECT_EQ(client.right, 159);
  EXPECT_EQ(client.bottom, 245);
  RECT dlu{0, 0, 106, 151};
  MapDialogRect(page, &dlu);
  EXPECT_EQ(dlu.right, 159);
  EXPECT_EQ(dlu.bottom, 245);
  // The edit's border became a sunken edge; the up-down took its right end.
  EXPECT_TRUE(GetWindowLongA(Item(104), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  RECT edit;
  RECT ud;
  GetWindowRect(Item(104), &edit);
  GetWindowRect(Item(105), &ud);
  // The edit is 50 units wide, 50*6/4 = 75 pixels, and gives up 16 of them to the up-down, which
  // starts 2 pixels inside the edit's new right edge.
  EXPECT_EQ(edit.right - edit.left, 75 - 16);
  EXPECT_EQ(ud.left, edit.right - 2);
}

TEST_F(Fixture, AutoRadioButtonsUncheckTheRestOfTheirGroup) {
  CheckRadioButton(page, 101, 102, 101);
  EXPECT_EQ(IsDlgButtonChecked(page, 101), BST_CHECKED);
  Records().clear();
  // The click must uncheck 101 without a notification for it. Code 0 is BN_CLICKED, and since
  // neither radio button has BS_NOTIFY, no focus codes appear in the list. Control 103 starts a
  // new group, so it is left alone.
  ASSERT_TRUE(KelvClick(Item(102)));
  EXPECT_EQ(IsDlgButtonChecked(page, 101), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page, 102), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page, 103), BST_UNCHECKED);
  EXPECT_EQ(PageNotifications(), std::vector<std::string>{"102:cmd0"});
  EXPECT_EQ(GetFocus(), Item(102));
  // The arrow keys move inside the group and pick the button they land on.
  Records().clear();
  ASSERT_TRUE(KelvPressKey(Item(102), VK_UP));
  EXPECT_EQ(IsDlgButtonChecked(page, 101), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page, 102), BST_UNCHECKED);
  EXPECT_EQ(PageNotifications(), std::vector<std::string>{"101:cmd0"});
  // A disabled button cannot be clicked.
  EnableWindow(Item(102), FALSE);
  // The helper reports the refused click by returning FALSE, and the button's state stays as it
  // was.
  EXPECT_FALSE(KelvClick(Item(102)));
  EXPECT_EQ(IsDlgButtonChecked(page, 102), BST_UNCHECKED);
}

// BS_AUTOCHECKBOX flips its own state, so the test never sets it before the click: the click
// checks the box and Space, acting as a second click, clears it.
TEST_F(Fixture, CheckBoxTogglesOnClickAndSpace) {
  ASSERT_TRUE(KelvClick(Item(103)));
  EXPECT_EQ(IsDlgButtonChecked(page, 103), BST_CHECKED);
  ASSERT_TRUE(KelvPressKey(Item(103), VK_SPACE));
  EXPECT_EQ(IsDlgButtonChecked(page, 103), BST_UNCHECKED);
  CheckDlgButton(page, 103, BST_INDETERMINATE);
  EXPECT_EQ(IsDlgButtonChecked(page, 103), BST_CHECKED);  // not a three-state box
}

TEST_F(Fixture, TabMovesThroughTabStopsAndLeavesFieldsWithKillFocus) {
  SetFocus(Item(103));
  ASSERT_TRUE(KelvPressKey(Item(103), VK_TAB));
  EXPECT_EQ(GetFocus(), Item(104));
  // The filler values show that EM_GETSEL wrote both ends; the edit's text is "15", so a full
  // selection runs from 0 to 2.
  DWORD a = 0xDEADBEEF;
  DWORD b = 0xDEADBEEF;
  SendMessageA(Item(104), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 2u);  // tabbing in selects the text
  KelvSetKeyState(VK_SHIFT, true);
  ASSERT_TRUE(KelvPressKey(Item(104), VK_TAB));
  // Shift is a held state, not a key press, so it has to be released here or it would still apply
  // to the input that follows.
  KelvSetKeyState(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), Item(103));
  Records().clear();
  // The focus is on 103 at this point, so typing into 104 must first move it there; that is why
  // EN_SETFOCUS (256) heads the list.
  ASSERT_TRUE(KelvTypeText(Item(104), "42", true));
  ASSERT_TRUE(KelvLeaveField(Item(104)));
  auto n = PageNotifications();
  EXPECT_EQ(n.front(), "104:cmd256");                               // EN_SETFOCUS
  EXPECT_NE(std::find(n.begin(), n.end(), "104:cmd512"), n.end());  // EN_KILLFOCUS
  // The up-down 105 stands between the edit and the combo box but has no WS_TABSTOP, so Tab passes
  // over it.
  EXPECT_EQ(GetFocus(), Item(106));                                 // Tab went on to the combo box
}

TEST_F(Fixture, EditSendsUpdateAndChangeForEveryCharacter) {
  Records().clear();
  // The first digit replaces the selected "15" in a single change, so the removal gives no
  // EN_UPDATE (1024) and EN_CHANGE (768) pair of its own.
  ASSERT_TRUE(KelvTypeText(Item(104), "7a8", true));
  char text[16];
  GetDlgItemTextA(page, 104, text, sizeof text);
  EXPECT_STREQ(text, "78");  // ES_NUMBER refuses the letter
  std::vector<std::string> changes;
  for (const std::string& s : PageNotifications()) {
    if (s == "104:cmd768" || s == "104:cmd1024") changes.push_back(s);
  }
  // Two typed digits, each EN_UPDATE then EN_CHANGE.
  EXPECT_EQ(changes,
            (std::vector<std::string>{"104:cmd1024", "104:cmd768", "104:cmd1024", "104:cmd768"}));
  SendDlgItemMessageA(page, 104, EM_LIMITTEXT, 3, 0);
  // Appends to "78" under a limit of three characters: the 1 fits and gives "781", and the
  // remaining digits are refused.
  ASSERT_TRUE(KelvTypeText(Item(104), "12345", false));
  GetDlgItemTextA(page, 104, text, sizeof text);
  EXPECT_STREQ(text, "781");
  BOOL ok = FALSE;
  EXPECT_EQ(GetDlgItemInt(page, 104, &ok, FALSE), 781u);
  EXPECT_TRUE(ok);
}

TEST_F(Fixture, UpDownChangesItsBuddyAndNotifies) {
  HWND ud = Item(105);
  SendMessageA(ud, UDM_SETRANGE32, 1, 20);
  SendMessageA(ud, UDM_SETPOS32, 0, 15);
  // Setting the position writes the buddy's text, which makes the edit notify the page, so the
  // list is cleared only after it.
  Records().clear();
  ASSERT_TRUE(KelvClickUpDown(ud, true));
  char text[16];
  GetDlgItemTextA(page, 104, text, sizeof text);
  EXPECT_STREQ(text, "16");
  auto n = PageNotifications();
  // Clicking the arrow focuses the buddy edit first.
  n.erase(std::remove_if(n.begin(), n.end(),
                         [](const std::string& s) { return s.rfind("104:", 0) == 0; }),
          n.end());
  ASSERT_GE(n.size(), 2u);
  // With the buddy's own notifications removed, UDN_DELTAPOS must come first: the parent is asked
  // before the position changes.
  EXPECT_EQ(n[0], std::to_string(105) + ":nm" + std::to_string(static_cast<int>(UDN_DELTAPOS)));
  // WM_VSCROLL SB_THUMBPOSITION with the new position, SB_ENDSCROLL on release.
  EXPECT_NE(std::find(n.begin(), n.end(), "v:4:16"), n.end());
  // At the maximum the position stays, and the parent still hears of it.
  SendMessageA(ud, UDM_SETPOS32, 0, 20);
  Records().clear();
  ASSERT_TRUE(KelvPressKey(ud, VK_UP));
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 20);
  EXPECT_NE(std::find(PageNotifications().begin(), PageNotifications().end(), "v:4:20"),
            PageNotifications().end());
  ASSERT_TRUE(KelvPressKey(ud, VK_DOWN));
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 19);
  // Typed text is read back from the buddy.
  ASSERT_TRUE(KelvTypeText(Item(104), "5", true));
  // Starts as TRUE so that the FALSE checked below proves the up-down wrote it, meaning the
  // buddy's text was read as a number.
  BOOL error = TRUE;
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 5);
  EXPECT_FALSE(error);
  // Holding the arrow accelerates after two seconds of repeats.
  SendMessageA(ud, UDM_SETRANGE32, 0, 1000);
  SendMessageA(ud, UDM_SETPOS32, 0, 0);
  // The wider range set above keeps the position from stopping at 20. The press gives 1, the 15
  // ticks from 0.5 s to 1.9 s give 15, and the 5 ticks from 2.0 s to 2.4 s give 5 each, so the
  // position ends at 41.
  ASSERT_TRUE(KelvHoldUpDown(ud, true, 20));
  // First step 1, ticks at 0.5 s then every 0.1 s: 15 ticks below 2 s give 1, then 5.
  EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 1 + 15 * 1 + 5 * 5);
}

TEST_F(Fixture, ComboPicksSendSelChangeProgrammaticSelectionDoesNot) {
  HWND combo = Item(106);
  for (const char* s : {"One", "Two", "Three"})
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageA(combo, CB_SETITEMDATA, 2, 333);
  Records().clear();
  // A selection made by message tells the parent nothing; only the pick made through the input
  // helper below does.
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  EXPECT_TRUE(PageNotifications().empty());
  ASSERT_TRUE(KelvPickComboItem(combo, 2));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 2, 0), 333);
  // CBN_CLOSEUP (8) comes before CBN_SELCHANGE (1), so the parent hears of the new choice after
  // the list has closed.
  std::vector<std::string> expected{"106:cmd3", "106:cmd7", "106:cmd9", "106:cmd8", "106:cmd1"};
  EXPECT_EQ(PageNotifications(), expected);  // SETFOCUS, DROPDOWN, SELENDOK, CLOSEUP, SELCHANGE
  char text[16];
  // Filling the buffer with nonzero bytes makes the string comparison depend on CB_GETLBTEXT
  // writing the terminator. The returned length, 5, does not count it.
  std::memset(text, 0xBD, sizeof text);
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)), 5);
  EXPECT_STREQ(text, "Three");
  // A start index of -1 searches from the first item. The exact search wants the whole text but
  // ignores case, so "two" finds Two, while CB_SELECTSTRING below takes a prefix and also selects
  // the item it finds.
  EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>("two")),
            1);
  EXPECT_EQ(
      SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("On")),
      0);
  // An index past the last item returns CB_ERR and also clears the selection that CB_SELECTSTRING
  // had just made.
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_FALSE(KelvPickComboItem(combo, 3));
  RECT r;
  GetWindowRect(combo, &r);
  // The template's height of 60 units, 98 pixels, is for the dropped list; the window itself is
  // only as tall as the closed field.
  EXPECT_EQ(r.bottom - r.top, 21);  // the closed field, not the list's height
}

// The cases run in order, each starting where the one before left the thumb: 50, 51, 50, 60, 50,
// 100, 100, 0, 0. A note is "h:code:position"; code 8, TB_ENDTRACK, closes each key press and
// comes alone when the thumb cannot move. Keys carry position 0 in the message, so the real
// position is read with TBM_GETPOS.
TEST_F(Fixture, TrackbarKeysStepAndStopAtTheEnds) {
  HWND tb = Item(107);
  SendMessageA(tb, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageA(tb, TBM_SETRANGEMAX, FALSE, 100);
  SendMessageA(tb, TBM_SETPAGESIZE, 0, 10);
  SendMessageA(tb, TBM_SETPOS, TRUE, 50);
  struct Case {
    UINT vk;
    int pos;
    std::vector<std::string> notes;
  } cases[] = {
      {VK_RIGHT, 51, {"h:1:0", "h:8:0"}}, {VK_LEFT, 50, {"h:0:0", "h:8:0"}},
      {VK_NEXT, 60, {"h:3:0", "h:8:0"}},  {VK_PRIOR, 50, {"h:2:0", "h:8:0"}},
      {VK_END, 100, {"h:7:0", "h:8:0"}},  {VK_RIGHT, 100, {"h:8:0"}},
      {VK_HOME, 0, {"h:6:0", "h:8:0"}},   {VK_UP, 0, {"h:8:0"}},
  };
  for (const Case& c : cases) {
    Records().clear();
    ASSERT_TRUE(KelvPressKey(tb, c.vk));
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), c.pos) << c.vk;
    EXPECT_EQ(PageNotifications(), c.notes) << c.vk;
  }
  // A position beyond the range is pulled to its end, and a narrower range pulls the current
  // position in too: 500 becomes 100, then 10.
  SendMessageA(tb, TBM_SETPOS, TRUE, 500);
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 100);
  SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 10));
  EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 10);
  // TBM_SETRANGE replaced the page size of 10 set earlier by a fifth of the new range, 10/5 = 2.
  EXPECT_EQ(SendMessageA(tb, TBM_GETPAGESIZE, 0, 0), 2);
}

TEST_F(Fixture, TrackbarDragTracksThenReportsThePosition) {
  HWND tb = Item(107);
  SendMessageA(tb, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageA(tb, TBM_SETRANGEMAX, FALSE, 20);
  SendMessageA(tb, TBM_SETPOS, TRUE, 5);
  Records().clear();
  ASSERT_TRUE(KelvDragTrackbar(tb, 15));
  auto n = PageNotifications();
  // Guards the indexing from the end and asks for at least one tracking message ahead of the final
  // two.
  ASSERT_GE(n.size(), 3u);
  EXPECT_EQ(n[n.size() - 2], "h:4:15");
  EXPECT_EQ(n.back(), "h:8:0");
  // Everything before the last two must be TB_THUMBTRACK (5). How many there are is left open,
  // since it depends on how many positions the pointer's steps cross.
  for (size_t i = 0; i + 2 < n.size(); ++i) EXPECT_EQ(n[i].substr(0, 4), "h:5:");
}

TEST(Dialog, ToolbarCheckGroupsAndIndeterminateButtons) {
  HWND host = MakeRecorder(nullptr, 0, WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 100);
  HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                            WS_CHILD | WS_VISIBLE | CCS_NODIVIDER | CCS_NORESIZE, 0, 0, 200, 26,
                            host, reinterpret_cast<HMENU>(9), nullptr, nullptr);
  ASSERT_TRUE(tb);
  // The toolbar must learn the size of TBBUTTON before buttons are added, because it uses that
  // size to read the array.
  SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBBUTTON buttons[] = {
      {0, 57873, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, 0},
      {1, 57874, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, 0},
      {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
      {3, 57876, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
      {4, 57877, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
      {5, 57878, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
  };
  // The separator counts as a button, hence 6. The three TBSTYLE_CHECKGROUP buttons side by side
  // form one group; the two TBSTYLE_CHECK buttons toggle on their own.
  SendMessageA(tb, TB_ADDBUTTONSA, 6, reinterpret_cast<LPARAM>(buttons));
  EXPECT_EQ(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0), 6);
  SendMessageA(tb, TB_CHECKBUTTON, 57876, TRUE);
  Records().clear();
  ASSERT_TRUE(KelvClickToolbarButton(tb, 57877));
  EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONCHECKED, 57876, 0));
  EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, 57877, 0));
  bool command = false;
  for (const Record& r : Records()) {
    // WM_COMMAND carries the button's command id in the low word of wParam and the toolbar's
    // handle in lParam.
    if (r.window == host && r.message == WM_COMMAND && LOWORD(r.wParam) == 57877) {
      command = true;
      EXPECT_EQ(reinterpret_cast<HWND>(r.lParam), tb);
    }
  }
  EXPECT_TRUE(command);
  ASSERT_TRUE(KelvClickToolbarButton(tb, 57877));
  EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, 57877, 0));  // a group keeps one checked
  SendMessageA(tb, TB_INDETERMINATE, 57873, TRUE);
  EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONINDETERMINATE, 57873, 0));
  // Clicking an indeterminate check button ends that state and leaves the button checked.
  ASSERT_TRUE(KelvClickToolbarButton(tb, 57873));
  EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONINDETERMINATE, 57873, 0));
  EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, 57873, 0));
  SendMessageA(tb, TB_ENABLEBUTTON, 57874, FALSE);
  EXPECT_FALSE(KelvClickToolbarButton(tb, 57874));
  // State 0 means the enabled bit is gone and the refused click left neither a pressed nor a
  // checked bit behind.
  EXPECT_EQ(SendMessageA(tb, TB_GETSTATE, 57874, 0), 0);
  DestroyWindow(host);
}

// Tells whether at least one pixel of r is not the background, stopping at the first. The stride
// counts pixels, not bytes, and right and bottom are exclusive, so an empty rectangle gives false.
// The rectangle must lie inside the buffer, as px is indexed without a bounds check.
bool Differs(const std::vector<uint32_t>& px, int stride, const RECT& r, uint32_t background) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (px[static_cast<size_t>(y) * stride + x] != background) return true;
  return false;
}

TEST_F(Fixture, RenderedPageShowsTextAndControls) {
  for (const char* s : {"Linear", "Radial"})
    SendMessageA(Item(106), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageA(Item(106), CB_SETCURSEL, 0, 0);
  CheckRadioButton(page, 101, 102, 102);
  CheckDlgButton(page, 103, BST_CHECKED);
  SendMessageA(Item(107), TBM_SETPOS, TRUE, 30);
  EnableWindow(Item(109), FALSE);
  RECT wr;
  GetWindowRect(page, &wr);
  int w = wr.right - wr.left;
  int h = wr.bottom - wr.top;
  // The filler marks pixels the painting never touched; the loop below fails if a single one is
  // left.
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xDEADBEEF);
  ASSERT_TRUE(KelvPaintWindow(page, px.data(), w, h, 0));
  // A COLORREF holds red in its low byte, while the buffer holds 0xAARRGGBB, so red and blue
  // change places and alpha is set to opaque: 0x00332211 becomes 0xFF112233.
  uint32_t face = 0xFF000000u | ((GetSysColor(COLOR_BTNFACE) & 0xFF) << 16) |
                  (GetSysColor(COLOR_BTNFACE) & 0xFF00) |
                  ((GetSysColor(COLOR_BTNFACE) >> 16) & 0xFF);
  EXPECT_EQ(px[0], face);
  for (uint32_t p : px) ASSERT_NE(p, 0xDEADBEEFu);
  for (int id : {100, 101, 102, 103, 104, 106, 107, 108, 109}) {
    RECT r;
    GetWindowRect(Item(id), &r);
    // The page has no border or caption, so its client coordinates are also the pixel coordinates
    // of the buffer.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_TRUE(Differs(px, w, r, face)) << id;
  }
  kelv::test::TempDir dir;
  const std::string path = dir.file("page.png");
  ASSERT_TRUE(KelvWritePng(path.c_str(), px.data(), w, h));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  unsigned char sig[8] = {};
  ASSERT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  // The second byte of the PNG signature is the letter P.
  EXPECT_EQ(sig[1], 'P');
  EXPECT_FALSE(KelvWritePng("/nonexistent-dir/x.png", px.data(), w, h));
}

TEST(Font, DialogFontResolvesToAMetricCompatibleSans) {
  LOGFONTA lf{};
  // A negative height asks for the character height without internal leading: 8 points at 96 dpi
  // is 10.7, so 11 pixels. The full cell, tmHeight, is then 13, the same 13 that scales vertical
  // dialog units.
  lf.lfHeight = -11;
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  HFONT font = CreateFontIndirectA(&lf);
  ASSERT_TRUE(font);
  char path[512];
  ASSERT_TRUE(KelvFontFile(font, path, sizeof path, nullptr));
  EXPECT_NE(std::string(path).find("LiberationSans"), std::string::npos) << path;
  HDC dc = GetDC(nullptr);
  SelectObject(dc, font);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 13);
  SIZE a{};
  SIZE b{};
  GetTextExtentPoint32A(dc, "W", 1, &a);
  GetTextExtentPoint32A(dc, "WW", 2, &b);
  EXPECT_GT(a.cx, 0);
  // Two letters must measure exactly twice one, so widths add up in whole pixels with nothing
  // extra per string.
  EXPECT_EQ(b.cx, 2 * a.cx);
  ReleaseDC(nullptr, dc);
  EXPECT_TRUE(DeleteObject(font));
  // The first delete ended the handle, so a second one must fail.
  EXPECT_FALSE(DeleteObject(font));
}

}  // namespace
