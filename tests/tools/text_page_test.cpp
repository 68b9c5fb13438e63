// The text tool's page and its rich-text page: the font list, size field and buttons
// follow the formats of the editor's selection, the lists and buttons format the
// selection, and text typed into the editor is the text the tool draws; kelvane page
// types into the editor and clicks the bar's buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/drawing_host.h"
#include "resources/resource_ids.h"
#include "server/settings_array.h"
#include "support/page_fixture.h"
#include "support/run_command.h"
#include "win32/commctrl.h"
#include "win32/kelv_input.h"
#include "win32/richedit.h"

namespace kelv::test {
namespace {

constexpr uint8_t kTextTool = 0x11;

class TextPageTest : public PluginPageTest {
 protected:
  TextPageTest() : PluginPageTest(200, 300) {}

  void SetUp() override {
    PluginPageTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Open(kTextTool));
    rich_ = Item(IDC_TEXT_RICH_TEXT);
    ASSERT_NE(rich_, nullptr);
    editor_ = GetDlgItem(rich_, IDC_RICH_TEXT_EDITOR);
    toolbar_ = GetDlgItem(rich_, IDC_RICH_TEXT_TOOLBAR);
    ASSERT_NE(editor_, nullptr);
    ASSERT_NE(toolbar_, nullptr);
  }

  // The settings with the text record replaced by rtf, loaded into the page.
  void LoadText(const std::string& rtf, int32_t alignment = 0) {
    std::vector<SettingValue> values = Settings();
    ASSERT_EQ(values.size(), 5u);
    std::u16string wide(rtf.begin(), rtf.end());
    values[2].type = kSettingText;
    values[2].text.chars = wide.data();
    values[2].text.count = static_cast<uint32_t>(wide.size());
    values[3].integer.value = alignment;
    ASSERT_NO_FATAL_FAILURE(Load(values));
  }
  void Select(LONG from, LONG to) {
    CHARRANGE r{from, to};
    SendMessageA(editor_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  }
  // "checked", "indeterminate" or "clear".
  std::string Button(int command) const {
    const LRESULT state = SendMessageA(toolbar_, TB_GETSTATE, static_cast<WPARAM>(command), 0);
    if (state & TBSTATE_INDETERMINATE) return "indeterminate";
    return (state & TBSTATE_CHECKED) ? "checked" : "clear";
  }
  std::string Font() const {
    HWND list = GetDlgItem(rich_, IDC_RICH_TEXT_FONT);
    const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (index < 0) return "(none)";
    char text[64] = {};
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
  }
  std::string SizeText() const { return Text(GetDlgItem(rich_, IDC_RICH_TEXT_SIZE)); }
  CHARFORMATA Format(DWORD* mask) const {
    CHARFORMATA cf{};
    cf.cbSize = sizeof cf;
    *mask = static_cast<DWORD>(
        SendMessageA(editor_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
    return cf;
  }
  std::string StoredText() {
    std::vector<SettingValue> values = Settings();
    if (values.size() < 3 || values[2].type != kSettingText) return {};
    return std::string(values[2].text.chars, values[2].text.chars + values[2].text.count);
  }

  HWND rich_ = nullptr;
  HWND editor_ = nullptr;
  HWND toolbar_ = nullptr;
};

// Arial 10 plain, Arial 10 bold, Times New Roman 14 bold, in a centred paragraph and a
// right-aligned one.
const char kMixed[] =
    "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
    "\\pard\\qc\\f0\\fs20 ab\\b cd\\par\\pard\\qr\\f1\\fs28 ef}";

TEST_F(TextPageTest, ControlsFollowTheSelectionsFormats) {
  ASSERT_NO_FATAL_FAILURE(LoadText(kMixed));
  // Loading hands the page the alignment setting, which aligns every paragraph; the
  // editor then aligns each as the text said.
  for (auto [from, align] : {std::pair<LONG, WORD>{0, PFA_CENTER}, {5, PFA_RIGHT}}) {
    Select(from, from);
    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = align;
    SendMessageA(editor_, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  }
  struct Case {
    LONG from, to;
    const char* font;
    const char* size;  // the size field's text; "" when the sizes differ is not checked
    const char* bold;
    const char* left;
    const char* centre;
    const char* right;
  };
  // Positions: a b c d <par> e f = 0 1 2 3 4 5 6.
  const Case cases[] = {
      {0, 2, "Arial", "10", "clear", "clear", "checked", "clear"},
      {2, 4, "Arial", "10", "checked", "clear", "checked", "clear"},
      {0, 4, "Arial", "10", "indeterminate", "clear", "checked", "clear"},
      {5, 7, "Times New Roman", "14", "checked", "clear", "clear", "checked"},
      {2, 7, "(none)", nullptr, "checked", "clear", "clear", "clear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "selection " << c.from << ".." << c.to);
    Select(c.from, c.to);
    EXPECT_EQ(Font(), c.font);
    if (c.size) {
      EXPECT_EQ(SizeText(), c.size);
    }
    EXPECT_EQ(Button(IDM_RICH_TEXT_BOLD), c.bold);
    EXPECT_EQ(Button(IDM_RICH_TEXT_ITALIC), "clear");
    EXPECT_EQ(Button(IDM_RICH_TEXT_ALIGN_LEFT), c.left);
    EXPECT_EQ(Button(IDM_RICH_TEXT_ALIGN_CENTER), c.centre);
    EXPECT_EQ(Button(IDM_RICH_TEXT_ALIGN_RIGHT), c.right);
  }
}

TEST_F(TextPageTest, ListsAndButtonsFormatTheSelection) {
  ASSERT_NO_FATAL_FAILURE(LoadText(kMixed));
  Select(0, 4);
  const int before = Changes();
  // Bold from the indeterminate state: the click checks the button, all four turn bold.
  ASSERT_TRUE(KelvClickToolbarButton(toolbar_, IDM_RICH_TEXT_BOLD));
  DWORD mask = 0;
  CHARFORMATA cf = Format(&mask);
  EXPECT_TRUE((mask & CFM_BOLD) && (cf.dwEffects & CFE_BOLD));
  EXPECT_EQ(GetFocus(), editor_);
  // A size from the list: 16 is entry 6 of 8, 9, 10, 11, 12, 14, 16 ...
  ASSERT_TRUE(KelvPickComboItem(GetDlgItem(rich_, IDC_RICH_TEXT_SIZE), 6));
  cf = Format(&mask);
  EXPECT_TRUE(mask & CFM_SIZE);
  EXPECT_EQ(cf.yHeight, 320);
  // A typed size takes effect as it is typed; text that is no number is put back.
  HWND sizes = GetDlgItem(rich_, IDC_RICH_TEXT_SIZE);
  HWND sizeEdit = GetWindow(sizes, GW_CHILD);
  ASSERT_TRUE(KelvTypeText(sizeEdit, "31", true));
  ASSERT_TRUE(KelvLeaveField(sizeEdit));
  Select(0, 4);
  EXPECT_EQ(Format(&mask).yHeight, 620);
  ASSERT_TRUE(KelvTypeText(sizeEdit, "x", true));
  ASSERT_TRUE(KelvLeaveField(sizeEdit));
  Select(0, 4);
  EXPECT_EQ(Format(&mask).yHeight, 620);
  // A face from the list sets the face and the character set kept with the entry.
  HWND fonts = GetDlgItem(rich_, IDC_RICH_TEXT_FONT);
  const LRESULT courier = SendMessageA(fonts, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>("Courier New"));
  ASSERT_GE(courier, 0) << "the font list holds the metric-compatible families";
  const auto charSet = static_cast<BYTE>(SendMessageA(fonts, CB_GETITEMDATA, courier, 0));
  ASSERT_TRUE(KelvPickComboItem(fonts, static_cast<int>(courier)));
  Select(0, 4);
  cf = Format(&mask);
  EXPECT_TRUE((mask & CFM_FACE) && (mask & CFM_CHARSET));
  EXPECT_STREQ(cf.szFaceName, "Courier New");
  EXPECT_EQ(cf.bCharSet, charSet);
  // Alignment applies to every paragraph and keeps the user's selection.
  ASSERT_TRUE(KelvClickToolbarButton(toolbar_, IDM_RICH_TEXT_ALIGN_LEFT));
  CHARRANGE kept{};
  SendMessageA(editor_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  EXPECT_EQ(kept.cpMin, 0);
  EXPECT_EQ(kept.cpMax, 4);
  Select(0, 7);
  PARAFORMAT pf{};
  pf.cbSize = sizeof pf;
  SendMessageA(editor_, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  EXPECT_TRUE(pf.dwMask & PFM_ALIGNMENT);
  EXPECT_EQ(pf.wAlignment, PFA_LEFT);
  EXPECT_EQ(Settings()[3].integer.value, 0);
  EXPECT_GT(Changes(), before);
  EXPECT_NE(StoredText().find("Courier New"), std::string::npos);
}

TEST_F(TextPageTest, AlignmentSettingChecksItsButton) {
  for (int32_t alignment : {2, 1, 0}) {
    SCOPED_TRACE(alignment);
    ASSERT_NO_FATAL_FAILURE(LoadText("{\\rtf1 one\\par two}", alignment));
    const int commands[] = {IDM_RICH_TEXT_ALIGN_LEFT, IDM_RICH_TEXT_ALIGN_CENTER,
                            IDM_RICH_TEXT_ALIGN_RIGHT};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Button(commands[i]), i == alignment ? "checked" : "clear") << i;
    EXPECT_EQ(Settings()[3].integer.value, alignment);
  }
}

// The picture a text tool draws with these settings at (10, 40): filled outlines or
// glyph bitmaps.
host::Image DrawnText(const std::vector<SettingValue>& settings, bool vector = false) {
  host::ComPtr<IPluginOptions> tool;
  EXPECT_EQ(CreateObject(kTextTool, IID_IPluginOptions, tool.put_void()), S_OK);
  std::vector<SettingValue> values = settings;
  SetIntegerSetting(values[4], vector ? 1 : 0, 0, 1, 0, true);
  EXPECT_EQ(tool->SetSettings(values.data(), static_cast<uint32_t>(values.size()), FALSE), S_OK);
  host::Image image(160, 60, Pixel64{65535, 65535, 65535, 65535});
  host::Selection selection(160, 60);
  host::DrawingHost drawing(image, selection);
  drawing.SetMode(host::DrawMode::kDraw);
  auto* asTool = reinterpret_cast<IBitmapTool*>(tool.get());
  drawing.SetTool(asTool);
  std::vector<host::GestureEvent> events;
  std::string error;
  EXPECT_TRUE(host::ParseGesture("down 10,40; up 10,40", events, error)) << error;
  EXPECT_EQ(host::RunGesture(asTool, drawing, events, nullptr), S_OK);
  return image;
}

size_t InkedPixels(const host::Image& image) {
  size_t n = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) n += image.at(x, y).red < 65535;
  }
  return n;
}

TEST_F(TextPageTest, TypedTextIsTheTextTheToolDraws) {
  ASSERT_TRUE(KelvTypeText(editor_, "Hi!", true));
  EXPECT_EQ(StoredText().find("Enter text"), std::string::npos);
  // The records point into the plug-in's buffers, which the next reading replaces.
  const std::vector<SettingValue> typed = Settings();
  // The typed text takes the format of the text it replaced: Arial, 16 points.
  std::vector<SettingValue> reference = typed;
  const std::u16string wide = u"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs32 Hi!}";
  reference[2].text.chars = const_cast<WCHAR*>(wide.data());
  reference[2].text.count = static_cast<uint32_t>(wide.size());
  for (bool vector : {false, true}) {
    SCOPED_TRACE(vector ? "outlines" : "glyph bitmaps");
    const host::Image fromPage = DrawnText(typed, vector);
    const host::Image expected = DrawnText(reference, vector);
    EXPECT_GT(InkedPixels(fromPage), 40u);
    ASSERT_EQ(fromPage.pixels.size(), expected.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i)
      differing += std::memcmp(&fromPage.pixels[i], &expected.pixels[i], sizeof(Pixel64)) != 0;
    EXPECT_EQ(differing, 0u);
  }
}

TEST_F(TextPageTest, EmptyTextStoresAndDrawsNothing) {
  ASSERT_TRUE(KelvTypeText(editor_, "", true));
  EXPECT_EQ(InkedPixels(DrawnText(Settings())), 0u);
  EXPECT_EQ(InkedPixels(DrawnText(Settings(), true)), 0u);
}

TEST(TextPageCommand, TypesIntoTheEditorAndClicksTheButtonsById) {
  TempDir dir;
  const std::vector<std::string> env = {"KELVANE_REGISTRY=" + dir.file("registry.db")};
  CommandResult r = RunCommand(KELV_KELVANE_PATH,
                               {"page", "BMPDrawFont", "--type", "text", "Hi\tthere", "--click",
                                std::to_string(IDM_RICH_TEXT_ALIGN_RIGHT)},
                               env);
  ASSERT_EQ(r.status, 0) << r.err;
  // The typed text replaced all of it, the tab typed into the editor as text.
  EXPECT_NE(r.out.find("Hi\\tab there}"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Enter text"), std::string::npos);
  EXPECT_NE(r.out.find("3: integer 2 range 0..2"), std::string::npos) << r.out;
  r = RunCommand(KELV_KELVANE_PATH, {"page", "BMPDrawFont", "--click", "57999"}, env);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("the page has no control 57999"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kelv::test
