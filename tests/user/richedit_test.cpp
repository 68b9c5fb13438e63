// The rich-edit control: RTF in and out, formats of the selection with mixed states,
// paragraph alignment, notifications as the event mask asks, typing, deleting and
// pasting through the input helpers, and clicks placed by glyph advances.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recorder.h"
#include "win32/kelv_input.h"
#include "win32/richedit.h"

using namespace kelv::test;

namespace {

// The tests drive a rich-edit control through window messages and input helpers, then check the
// text, formats, selection and notifications it reports. The fixture gives each test a new
// recorder parent with the control as its child, and afterwards destroys both and empties the
// shared records. StreamIn and StreamOut pass a Buffer through the cookie of an EDITSTREAM;
// ReadFrom and WriteTo are called back during the send and work on that stack object. Format and
// Para describe the current selection, so Select comes before them, and notification checks clear
// Records() just before the action they measure.
struct Buffer {
  std::string bytes;
  size_t at = 0;
};

DWORD CALLBACK ReadFrom(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
  auto* b = reinterpret_cast<Buffer*>(cookie);
  // Gives at most size bytes from the read position. With 10 bytes left and a size of 4,
  // successive calls give 4, 4, 2 and then 0; a count of 0 is what tells the control that the
  // stream has ended.
  size_t n = std::min(b->bytes.size() - b->at, static_cast<size_t>(size));
  std::memcpy(buffer, b->bytes.data() + b->at, n);
  b->at += n;
  *done = static_cast<LONG>(n);
  return 0;
}

DWORD CALLBACK WriteTo(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
  // Output may come in several pieces, which are joined in call order. The length comes from size,
  // as the piece need not be null-terminated, and reporting all of it as done lets the control go
  // on.
  reinterpret_cast<Buffer*>(cookie)->bytes.append(reinterpret_cast<const char*>(buffer),
                                                  static_cast<size_t>(size));
  *done = size;
  return 0;
}

struct RichEdit : ::testing::Test {
  HWND parent = nullptr;
  HWND edit = nullptr;

  void SetUp() override {
    // A recorder serves as parent so that Notices(parent) can see what the control sends it.
    parent = MakeRecorder(nullptr, 0, WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a null
    // handle.
    ASSERT_TRUE(parent);
    // The id 28296 comes back in the notices the tests compare.
    edit = CreateWindowExA(0, "RichEdit20W", "",
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN, 10,
                           10, 300, 200, parent, reinterpret_cast<HMENU>(28296), nullptr, nullptr);
    ASSERT_TRUE(edit);
  }
  void TearDown() override {
    // Destroying the parent takes the edit control with it and records more messages, so the list
    // is cleared last. In the other order those records would reach the next test.
    DestroyWindow(parent);
    Records().clear();
  }

  LRESULT StreamIn(const std::string& rtf, WPARAM format = SF_RTF) {
    Buffer b{rtf};
    // dwError starts out nonzero and ReadFrom does not touch it, so the check for 0 passes only if
    // the control has written the field.
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&b), 0xBDBDBDBD, ReadFrom};
    LRESULT r = SendMessageA(edit, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
    EXPECT_EQ(es.dwError, 0u);
    return r;
  }
  std::string StreamOut(WPARAM format = SF_RTFNOOBJS) {
    Buffer b;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&b), 0, WriteTo};
    SendMessageA(edit, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es));
    return b.bytes;
  }
  std::string Text() {
    char buffer[512];
    // Filled with a nonzero byte, so the string ends only where the control puts a terminator.
    // Text beyond 511 characters would be cut off.
    std::memset(buffer, 0xBD, sizeof buffer);
    SendMessageA(edit, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  void Select(LONG from, LONG to) {
    // Positions count a paragraph mark as one character. (0, -1) selects everything, and two equal
    // values just place the caret.
    CHARRANGE r{from, to};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  }
  CHARFORMATA Format(DWORD* mask) {
    CHARFORMATA cf;
    // The fill makes a member the control leaves unwritten stand out in later comparisons. cbSize
    // must be set after it, because the control reads the size to learn which structure it was
    // given.
    std::memset(&cf, 0xBD, sizeof cf);
    cf.cbSize = sizeof cf;
    *mask = static_cast<DWORD>(
        SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
    // The reply arrives twice, as the return value and in dwMask, and the two must agree. A set
    // bit means the whole selection shares that attribute; a cleared one means it is mixed.
    EXPECT_EQ(cf.dwMask, *mask);
    return cf;
  }
  PARAFORMAT Para() {
    PARAFORMAT pf;
    // As in Format, filled first and sized second. wAlignment describes the whole selection only
    // when dwMask has PFM_ALIGNMENT.
    std::memset(&pf, 0xBD, sizeof pf);
    pf.cbSize = sizeof pf;
    SendMessageA(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    return pf;
  }
};

// RTF sizes are in half-points: \fs32 is 16 points, which a CHARFORMATA reports as 320 twips, and
// \fs16 is 8 points.
const char kToolText[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl {\\f0\\fnil\\fcharset0 Arial;}}\n"
    "\\uc1\\pard\\f0\\fs32 Enter text on \"Tool Page\"\\fs16\\par\n}";

TEST_F(RichEdit, StreamsRtfInAndOut) {
  // The line has 25 characters and its paragraph mark counts as one more. WM_GETTEXT spells that
  // mark as CR LF, so the text read back is one longer.
  EXPECT_EQ(StreamIn(kToolText), 26);
  EXPECT_EQ(Text(), "Enter text on \"Tool Page\"\r\n");
  DWORD mask;
  Select(0, 5);
  CHARFORMATA cf = Format(&mask);
  EXPECT_STREQ(cf.szFaceName, "Arial");
  EXPECT_EQ(cf.yHeight, 320);  // 16 points in twips
  EXPECT_TRUE(mask & CFM_SIZE);
  // The paragraph mark carries the smaller size: the whole text has mixed sizes.
  Select(0, -1);
  Format(&mask);
  EXPECT_FALSE(mask & CFM_SIZE);
  EXPECT_TRUE(mask & CFM_FACE);
  std::string out = StreamOut();
  // The input has a space after \fonttbl and the writer leaves it out, so the output is searched
  // for pieces instead of being compared with the input.
  EXPECT_NE(out.find("{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"), std::string::npos) << out;
  EXPECT_NE(out.find("\\fs32"), std::string::npos) << out;
  EXPECT_NE(out.find("Enter text on \"Tool Page\""), std::string::npos) << out;
  EXPECT_NE(out.find("\\fs16"), std::string::npos) << out;
  EXPECT_NE(out.find("\\par"), std::string::npos) << out;
  // What comes out reads back to the same text and formats.
  StreamIn(out);
  EXPECT_EQ(Text(), "Enter text on \"Tool Page\"\r\n");
  EXPECT_EQ(StreamOut(), out);
}

TEST_F(RichEdit, StreamInCases) {
  struct Case {
    const char* name;
    std::string in;
    WPARAM format;
    std::string text;
  };
  const Case cases[] = {
      {"HexAndUnicodeEscapes", "{\\rtf1 caf\\'e9 \\u8364?x}", SF_RTF, "caf\xe9 \x80x"},
      {"SkippedDestinations", "{\\rtf1{\\*\\generator w;}{\\colortbl;\\red1;}{\\info{\\title t}}a}",
       SF_RTF, "a"},
      {"Truncated", "{\\rtf1 abc{\\b de", SF_RTF, "abcde"},
      {"DeepNesting", "{\\rtf1 " + std::string(20000, '{') + "x" + std::string(20000, '}') + "}",
       SF_RTF, ""},
      {"HugeBinaryCount", "{\\rtf1 ab\\bin99999999999 cd}", SF_RTF, "ab"},
      {"PlainText", "one\r\ntwo", SF_TEXT, "one\r\ntwo"},
      {"Empty", "", SF_RTF, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamIn(c.in, c.format);
    EXPECT_EQ(Text(), c.text);
  }
}

TEST_F(RichEdit, SelectionFormatsReportMixedStates) {
  // Gives three runs of two characters: "ab" regular Arial at 0, "cd" bold Arial at 2, and "ef"
  // Symbol at 4, still bold because \b stays on until it is turned off.
  StreamIn("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\f0\\fs20 ab\\b cd\\f1 ef}");
  DWORD mask;
  struct Case {
    LONG from, to;
    DWORD set, cleared;
    DWORD effects;
  };
  // {0, 4} joins regular and bold text, so CFM_BOLD must be cleared and the effect bit must read
  // 0. {2, 6} is bold throughout but crosses from Arial to Symbol, so face and character set are
  // mixed while bold stays known.
  const Case cases[] = {
      {0, 2, CFM_BOLD | CFM_FACE | CFM_SIZE | CFM_CHARSET, 0, 0},
      {2, 4, CFM_BOLD | CFM_FACE, 0, CFE_BOLD},
      {0, 4, CFM_FACE | CFM_SIZE, CFM_BOLD, 0},
      {2, 6, CFM_BOLD | CFM_SIZE, CFM_FACE | CFM_CHARSET, CFE_BOLD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    Select(c.from, c.to);
    CHARFORMATA cf = Format(&mask);
    EXPECT_EQ(mask & c.set, c.set);
    EXPECT_EQ(mask & c.cleared, 0u);
    EXPECT_EQ(cf.dwEffects & CFE_BOLD, c.effects);
  }
  Select(4, 6);
  CHARFORMATA cf = Format(&mask);
  EXPECT_STREQ(cf.szFaceName, "Symbol");
  EXPECT_EQ(cf.bCharSet, 2);

  // Setting the face and character set on a selection.
  CHARFORMATA set{};
  set.cbSize = sizeof set;
  // Only attributes named in dwMask change. Bold is not named, so its mix of states survives the
  // call.
  set.dwMask = CFM_FACE | CFM_CHARSET | CFM_ITALIC;
  set.dwEffects = CFE_ITALIC;
  set.bCharSet = 0;
  std::strcpy(set.szFaceName, "Courier New");
  Select(0, 6);
  SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&set));
  cf = Format(&mask);
  EXPECT_TRUE(mask & CFM_FACE);
  EXPECT_TRUE(mask & CFM_CHARSET);
  EXPECT_STREQ(cf.szFaceName, "Courier New");
  EXPECT_EQ(cf.bCharSet, 0);
  EXPECT_TRUE(cf.dwEffects & CFE_ITALIC);
  EXPECT_FALSE(mask & CFM_BOLD);  // still mixed
}

TEST_F(RichEdit, ParagraphAlignmentAndMixedState) {
  // With one position for each mark, "one" starts at 0, "two" at 4 and "three" at 8, so the carets
  // at 0, 4 and 10 each fall in a different paragraph.
  StreamIn("{\\rtf1\\pard\\qc one\\par\\pard\\qr two\\par three}");
  Select(0, 0);
  EXPECT_EQ(Para().wAlignment, PFA_CENTER);
  EXPECT_TRUE(Para().dwMask & PFM_ALIGNMENT);
  Select(4, 4);
  EXPECT_EQ(Para().wAlignment, PFA_RIGHT);
  Select(10, 10);
  EXPECT_EQ(Para().wAlignment, PFA_LEFT);
  Select(0, -1);
  EXPECT_FALSE(Para().dwMask & PFM_ALIGNMENT);
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  pf.dwMask = PFM_ALIGNMENT;
  pf.wAlignment = PFA_RIGHT;
  EXPECT_TRUE(SendMessageA(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
  EXPECT_TRUE(Para().dwMask & PFM_ALIGNMENT);
  EXPECT_EQ(Para().wAlignment, PFA_RIGHT);
  std::string out = StreamOut();
  EXPECT_EQ(out.find("\\qc"), std::string::npos) << out;
  EXPECT_NE(out.find("\\qr"), std::string::npos) << out;
  // 7 is none of the PFA_ values, and the control must refuse it.
  pf.wAlignment = 7;
  EXPECT_FALSE(SendMessageA(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
}

TEST_F(RichEdit, NotificationsFollowTheEventMask) {
  StreamIn("{\\rtf1 abc}");
  Records().clear();
  Select(1, 2);
  EXPECT_TRUE(Notices(parent).empty());
  // The return value is the previous mask. Its 0 explains why the selection change above produced
  // no notice.
  EXPECT_EQ(SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_SELCHANGE | ENM_CHANGE), 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETEVENTMASK, 0, 0), ENM_SELCHANGE | ENM_CHANGE);
  Records().clear();
  Select(0, 3);
  Select(0, 3);  // no change, no notice
  EXPECT_EQ(Notices(parent), (std::vector<Notice>{{WM_NOTIFY, 28296, EN_SELCHANGE}}));
  Records().clear();
  // Replacing the selected "abc" changes the text and also moves the selection, so two notices are
  // due: EN_CHANGE through WM_COMMAND first, then EN_SELCHANGE through WM_NOTIFY.
  SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("xy"));
  EXPECT_EQ(Notices(parent), (std::vector<Notice>{{WM_COMMAND, 28296, EN_CHANGE},
                                                  {WM_NOTIFY, 28296, EN_SELCHANGE}}));
  EXPECT_EQ(Text(), "xy");
}

TEST_F(RichEdit, TypingAndDeletingThroughTheInputHelpers) {
  StreamIn("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\b Hi}");
  SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
  Records().clear();
  // With false the typed text joins "Hi"; with true, at the end of the test, it replaces the whole
  // text.
  ASSERT_TRUE(KelvTypeText(edit, " you", false));
  EXPECT_EQ(Text(), "Hi you");
  std::vector<Notice> notices = Notices(parent);
  // Each of the four characters in " you" is an edit of its own and brings its own EN_CHANGE.
  EXPECT_EQ(std::count(notices.begin(), notices.end(), Notice{WM_COMMAND, 28296, EN_CHANGE}), 4);
  // Typed text takes the format before the caret.
  Select(3, 6);
  DWORD mask;
  CHARFORMATA cf = Format(&mask);
  EXPECT_TRUE(mask & CFM_BOLD);
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  EXPECT_EQ(cf.yHeight, 240);
  // "you" is still selected, so Delete removes all of it. Backspace then finds no selection and
  // takes the space before the caret.
  ASSERT_TRUE(KelvPressKey(edit, VK_DELETE));
  EXPECT_EQ(Text(), "Hi ");
  ASSERT_TRUE(KelvPressKey(edit, VK_BACK));
  EXPECT_EQ(Text(), "Hi");
  ASSERT_TRUE(KelvTypeText(edit, "new", true));
  EXPECT_EQ(Text(), "new");
}

TEST_F(RichEdit, HidingTheSelectionChangesOnlyThePicture) {
  StreamIn("{\\rtf1 abc}");
  Select(0, 3);
  // The range read back must still be 0 to 3, because hiding affects the highlight and not the
  // selection.
  SendMessageA(edit, EM_HIDESELECTION, TRUE, 0);
  CHARRANGE r{};
  SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.cpMin, 0);
  EXPECT_EQ(r.cpMax, 3);
}

TEST_F(RichEdit, PastingTakesTheFormatTypingWould) {
  StreamIn("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\b Hi}");
  Select(2, 2);
  // Text a plain edit copied pastes here: one clipboard for the process.
  HWND plain = CreateWindowExA(0, "Edit",
                               " a\x01"
                               "b\r\nc",
                               WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 220, 100, 20, parent,
                               nullptr, nullptr, nullptr);
  // The window text is split after \x01 because b is a hexadecimal digit: in one literal, \x01b
  // would be a single character.
  ASSERT_TRUE(plain);
  // WM_COPY takes only what is selected, so the whole text is selected first.
  SendMessageA(plain, EM_SETSEL, 0, -1);
  SendMessageA(plain, WM_COPY, 0, 0);
  SendMessageA(edit, WM_PASTE, 0, 0);
  // The control character is dropped; CR LF is one paragraph mark.
  EXPECT_EQ(Text(), "Hi ab\r\nc");
  // The pasted part is the space, "a", "b", the paragraph mark and "c", positions 2 to 7. It must
  // have the bold 12-point format of "Hi".
  Select(2, 7);
  DWORD mask;
  CHARFORMATA cf = Format(&mask);
  EXPECT_TRUE((mask & CFM_BOLD) && (cf.dwEffects & CFE_BOLD));
  EXPECT_EQ(cf.yHeight, 240);
  // Through the input helper, at the caret, replacing the selection.
  SetFocus(edit);
  Select(0, 2);
  ASSERT_TRUE(KelvPasteText(edit, "Yo"));
  EXPECT_EQ(Text(), "Yo ab\r\nc");
  CHARRANGE r{};
  SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.cpMin, 2);
  EXPECT_EQ(r.cpMax, 2);
  SetWindowLongA(edit, GWL_STYLE, GetWindowLongA(edit, GWL_STYLE) | ES_READONLY);
  // On a read-only control the helper must still return success, so only the unchanged text shows
  // that nothing went in.
  ASSERT_TRUE(KelvPasteText(edit, "no"));
  EXPECT_EQ(Text(), "Yo ab\r\nc");
}

TEST_F(RichEdit, ClicksPlaceTheCaretByGlyphAdvances) {
  // Courier New: every glyph has the same advance, measured here with the font the
  // control makes for 12 points (16 pixels at 96 dpi).
  StreamIn("{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\f0\\fs24 abcdef\\par xyz}");
  HDC dc = GetDC(edit);
  HFONT font =
      CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE glyph{};
  GetTextExtentPoint32A(dc, "a", 1, &glyph);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The old font goes back first, since a font should not be deleted while a device context has it
  // selected.
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(edit, dc);
  // A failed measurement would leave 0 and put the click points on top of each other. A width
  // above 4 also leaves room for the one-pixel offsets around a glyph's middle.
  ASSERT_GT(glyph.cx, 4);
  const int w = glyph.cx, line = tm.tmHeight;
  auto caretAfterClick = [&](int x, int y) {
    EXPECT_TRUE(KelvClickAt(edit, x, y));
    // -5 is no valid caret position, so an unanswered EM_EXGETSEL cannot match an expected value.
    CHARRANGE r{-5, -5};
    SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.cpMin, r.cpMax);
    return r.cpMin;
  };
  // With w = 10 the glyph "c" covers 21 to 31 and its middle is at 26: a click at 25 gives caret
  // 2, one at 27 gives caret 3.
  struct Case {
    int x, y;
    LONG caret;
  };
  // The text starts one pixel in; a click left of a glyph's middle goes before it.
  const Case cases[] = {
      {0, line / 2, 0},
      {1 + 2 * w + w / 2 - 1, line / 2, 2},
      {1 + 2 * w + w / 2 + 1, line / 2, 3},
      {1 + 6 * w + 20, line / 2, 6},                // past the end of the line
      {1 + w + w / 2 + 1, 1 + line + line / 2, 9},  // second line: after "xy" starts at 7
      {1 + w / 2 - 1, 150, 7},                      // below the text: the last line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(caretAfterClick(c.x, c.y), c.caret) << "click at " << c.x << "," << c.y;
    POINTL p{c.x, c.y};
    // EM_CHARFROMPOS must agree with the click. A rich-edit control takes a pointer to a POINTL
    // here, where a plain edit control takes packed coordinates.
    EXPECT_EQ(SendMessageA(edit, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p)), c.caret);
  }
  // Shift extends the selection from the anchor; a drag selects what it passes.
  caretAfterClick(1, line / 2);
  // The plain click before this set the anchor at 0. Shift must be released again before the drag,
  // which would otherwise extend from that anchor.
  KelvSetKeyState(VK_SHIFT, true);
  ASSERT_TRUE(KelvClickAt(edit, 1 + 4 * w, line / 2));
  KelvSetKeyState(VK_SHIFT, false);
  CHARRANGE r{};
  SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.cpMin, 0);
  EXPECT_EQ(r.cpMax, 4);
  // Posted messages wait in the queue until KelvPumpMessages runs them in order: press before "b",
  // move to the end of "e", release. That selects 1 to 5, and the mouse capture must be gone
  // afterwards.
  PostMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1 + w, line / 2));
  PostMessageA(edit, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1 + 5 * w, line / 2));
  PostMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(1 + 5 * w, line / 2));
  KelvPumpMessages();
  SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.cpMin, 1);
  EXPECT_EQ(r.cpMax, 5);
  EXPECT_EQ(GetCapture(), nullptr);
  // A paragraph wider than the control wraps after its last space that fits, a word
  // wider than the control inside it; clicks find the wrapped lines.
  SetWindowPos(edit, nullptr, 0, 0, 2 + 5 * w + w / 2, 200, SWP_NOMOVE | SWP_NOZORDER);
  StreamIn("{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\f0\\fs24 abc defghijk}");
  // Position 4 already belongs to the second line, so a click past the end of the first one stops
  // at 3.
  const Case wrapped[] = {
      {1 + w + w / 2 + 1, 1 + line + line / 2, 6},   // "de|fgh": the second line
      {1 + w / 2 + 1, 1 + 2 * line + line / 2, 10},  // "i|jk": the third
      {1 + 4 * w, line / 2, 3},                      // past "abc ": before its space
  };
  for (const Case& c : wrapped) {
    EXPECT_EQ(caretAfterClick(c.x, c.y), c.caret) << "click at " << c.x << "," << c.y;
  }
}

}  // namespace
