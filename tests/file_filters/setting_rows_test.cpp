// Every file filter's setting rows as a host reads them through ISettingTable: names,
// indices, defaults and ranges, and the records the filters really give (the initial
// array, the array the pages store, the array an import fills) against their rows.
#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/format_page.h"
#include "host/page_site.h"
#include "server/setting_table.h"
#include "tests/file_filters/filter_host.h"
#include "tests/pages/page_host_support.h"
#include "win32/kelv_input.h"
#include "win32/user.h"

namespace kelv::test {
namespace {

constexpr uint8_t kAviImport = 0x03, kAviExport = 0x0B;
constexpr uint8_t kGifImport = 0x09, kGifExport = 0x0D;
constexpr uint8_t kPsdImport = 0x12;

// The eight common settings every filter but PSD leads with, in index order.
const char* const kCommonNames[] = {"format",         "transparency", "colors",
                                    "local-palettes", "host-percent", "palette-option",
                                    "render-option",  "render-level"};

// A format's own row from index 8: its name, default and record bounds.
struct OwnRow {
  std::string name;
  double value;
  double minimum;
  double maximum;
};

struct FilterCase {
  const char* name;
  uint8_t xx;
  uint8_t counterpart;
  bool exporter;
  bool page;  // the module builds its option page
  // Export defaults of Format, TransparencyMode, ColorCount and RenderOption (the other
  // four are 0, 0.0, 4 and 1.0 everywhere); an import's rows give 0, 1, 0, 1.
  int32_t format, transparency, colors, render;
  std::vector<OwnRow> own;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<OwnRow> kJpegImportOwn = {{"quality", 75, 0, 100}, {"progressive", 0, 0, 1}};
const std::vector<OwnRow> kJpegExportOwn = {{"quality", 75, 1, 100}, {"progressive", 0, 0, 1}};

const std::vector<OwnRow> kGifOwn = {{"version", 1, 0, 1},
                                     {"interlace", 0, 0, 1},
                                     {"loop", 1, 0, 1},
                                     {"play-count", 1, 1, 65535},
                                     {"netscape-compatible", 1, 0, 1}};

const FilterCase kFilters[] = {
    {"bmp_import", kBmpImport, kBmpExport, false, false, 0, 1, 0, 1, {{"compression", 0, 0, 0}}},
    {"bmp_export", kBmpExport, kBmpImport, true, true, 7, 1, 0, 1, {{"compression", 0, 0, 1}}},
    {"jpeg_import", kJpgImport, kJpgExport, false, false, 0, 1, 0, 1, kJpegImportOwn},
    {"jpeg_export", kJpgExport, kJpgImport, true, true, 7, 1, 0, 1, kJpegExportOwn},
    {"png_import", kPngImport, kPngExport, false, false, 0, 1, 0, 1, {{"interlace", 0, 0, 0}}},
    {"png_export", kPngExport, kPngImport, true, true, 8, 4, 0, 1, {{"interlace", 0, 0, 1}}},
    {"kvd_import", kKvdImport, kKvdExport, false, false, 0, 1, 0, 1, {}},
    {"kvd_export", kKvdExport, kKvdImport, true, true, 8, 4, 0, 1, {}},
    {"avi_import", kAviImport, kAviExport, false, false, 0, 1, 0, 1, {{"video-only", 0, 0, 1}}},
    {"avi_export", kAviExport, kAviImport, true, true, 7, 1, 0, 1, {{"video-only", 0, 0, 1}}},
    {"gif_import", kGifImport, kGifExport, false, false, 0, 1, 0, 1, kGifOwn},
    {"gif_export", kGifExport, kGifImport, true, true, 2, 2, 256, 0, kGifOwn},
};

// A row copied out of the module's table, whose records are packed to 4 bytes, so that
// checks can take its fields by reference.
struct Row {
  uint32_t index;
  std::string name;
  std::string meaning;
  int32_t type;
  double value, minimum, maximum;
  double low, high;  // the range the filter means: SettingRow::Low() and High()
  uint16_t continuous;
  uint32_t flags;
  uint32_t controlKind;
  int32_t controlId;
  int32_t labelId;
  double shownFirst;  // what the page shows before anything is loaded: the control's own
                      // initial value where it has its own range, else the record's
};

// The rows of class xx as a host reads them; empty when it does not answer.
std::vector<Row> RowsOf(uint8_t xx) {
  host::ComPtr<IUnknown> object;
  EXPECT_EQ(CreateObject(xx, IID_IUnknown, object.put_void()), S_OK);
  host::ComPtr<ISettingTable> table;
  if (!object || FAILED(object.As(IID_ISettingTable, table))) return {};
  const SettingRow* rows = nullptr;
  uint32_t count = 0, rowSize = 0;
  EXPECT_EQ(table->GetSettingRows(&rows, &count, &rowSize), S_OK);
  EXPECT_EQ(rowSize, sizeof(SettingRow));
  std::vector<Row> out;
  for (uint32_t i = 0; i < count; ++i) {
    const SettingRow& r = rows[i];
    out.push_back(
        Row{r.index, r.name, r.meaning, r.type, r.value, r.minimum, r.maximum, r.Low(), r.High(),
            r.continuous, r.flags, r.control.kind, r.control.id, r.control.labelId,
            r.control.minimum != 0 || r.control.maximum != 0 ? r.control.value : r.value});
  }
  return out;
}

uint32_t SettingCountOf(uint8_t xx) {
  host::ComPtr<IPluginOptions> plugin = Create<IPluginOptions>(xx, IID_IPluginOptions);
  uint32_t count = 0;
  EXPECT_EQ(plugin->GetSettingCount(&count), S_OK);
  return count;
}

bool IsStableName(const std::string& name) {
  if (name.empty() || name.front() == '-' || name.back() == '-') return false;
  for (char c : name) {
    if (!std::islower(static_cast<unsigned char>(c)) &&
        !std::isdigit(static_cast<unsigned char>(c)) && c != '-') {
      return false;
    }
  }
  return true;
}

double RecordValue(const SettingValue& v) {
  return v.type == kSettingReal ? v.real.value : v.integer.value;
}
double RecordMinimum(const SettingValue& v) {
  return v.type == kSettingReal ? v.real.minimum : v.integer.minimum;
}
double RecordMaximum(const SettingValue& v) {
  return v.type == kSettingReal ? v.real.maximum : v.integer.maximum;
}

// The record as its row says it is filled: type, bounds, continuous flag, enabled.
void ExpectRecordOfRow(const SettingValue& v, const Row& row, const std::string& where) {
  SCOPED_TRACE(where + " " + row.name);
  EXPECT_EQ(v.type, row.type);
  EXPECT_EQ(RecordMinimum(v), row.minimum);
  EXPECT_EQ(RecordMaximum(v), row.maximum);
  EXPECT_EQ(v.continuous, row.continuous);
  EXPECT_EQ(v.enabled & 1, 1);
  EXPECT_GE(RecordValue(v), row.low);
  EXPECT_LE(RecordValue(v), row.high);
}

class FilterSettingRows : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterSettingRows, NamesIndicesAndDefaults) {
  const FilterCase& c = GetParam();
  const std::vector<Row> rows = RowsOf(c.xx);
  const uint32_t count = SettingCountOf(c.xx);
  ASSERT_EQ(rows.size(), 8 + c.own.size());
  std::set<std::string> names;
  std::set<uint32_t> indices;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.index, i) << "rows in index order";
    EXPECT_LT(row.index, count);
    if (i < 8) {
      const double defaults[8] = {
          double(c.format), double(c.transparency), double(c.colors), 0, 0, 4, double(c.render), 1};
      EXPECT_EQ(std::string(row.name), kCommonNames[i]);
      EXPECT_EQ(row.value, defaults[i]);
    } else {
      const OwnRow& own = c.own[i - 8];
      EXPECT_EQ(row.name, own.name);
      EXPECT_EQ(row.value, own.value);
      EXPECT_EQ(row.minimum, own.minimum);
      EXPECT_EQ(row.maximum, own.maximum);
    }
    EXPECT_TRUE(IsStableName(row.name));
    EXPECT_TRUE(names.insert(row.name).second) << "name used twice";
    EXPECT_TRUE(indices.insert(row.index).second) << "index used twice";
    EXPECT_NE(std::string(row.meaning), "");
    EXPECT_TRUE(row.type == kSettingInteger || row.type == kSettingReal);
    EXPECT_EQ(row.continuous, 0) << "file filter settings are choices";
    EXPECT_LE(row.low, row.high);
    EXPECT_GE(row.value, row.low);
    EXPECT_LE(row.value, row.high);
    if (row.minimum != 0 || row.maximum != 0) {
      EXPECT_GE(row.value, row.minimum);
      EXPECT_LE(row.value, row.maximum);
    }
    if (row.type == kSettingInteger) {
      EXPECT_EQ(row.value, static_cast<int32_t>(row.value));
    }
    // Import filters fill every record from the file; their rows start empty and show
    // on no page.
    EXPECT_EQ((row.flags & kRowStartsEmpty) != 0, !c.exporter);
    if (!c.exporter) {
      EXPECT_EQ(row.controlKind, kControlNone);
    }
  }
}

// An import fills the array in its counterpart's layout: the same names, types and
// meaningful ranges index by index.
TEST_P(FilterSettingRows, CounterpartsAgree) {
  const FilterCase& c = GetParam();
  const std::vector<Row> rows = RowsOf(c.xx);
  const std::vector<Row> other = RowsOf(c.counterpart);
  ASSERT_EQ(rows.size(), other.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(rows[i].index, other[i].index);
    EXPECT_EQ(std::string(rows[i].name), other[i].name);
    EXPECT_EQ(std::string(rows[i].meaning), other[i].meaning);
    EXPECT_EQ(rows[i].type, other[i].type);
    EXPECT_EQ(rows[i].low, other[i].low);
    EXPECT_EQ(rows[i].high, other[i].high);
  }
}

TEST_P(FilterSettingRows, InitialArrayFollowsTheRows) {
  const FilterCase& c = GetParam();
  const std::vector<Row> rows = RowsOf(c.xx);
  host::ComPtr<IPluginOptions> plugin = Create<IPluginOptions>(c.xx, IID_IPluginOptions);
  const std::vector<SettingValue> values = CopySettings(plugin.get());
  ASSERT_EQ(values.size(), SettingCountOf(c.xx));
  for (const Row& row : rows) {
    const SettingValue& v = values[row.index];
    if (!c.exporter) {
      EXPECT_EQ(v.type, kSettingEmpty) << row.name << ": filled only when a file is read";
      continue;
    }
    ExpectRecordOfRow(v, row, "initial");
    EXPECT_EQ(RecordValue(v), row.value) << row.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, FilterSettingRows, testing::ValuesIn(kFilters),
                         [](const testing::TestParamInfo<FilterCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SettingRowsPsd, ThePsdImportHasNoSettingsAndNoRows) {
  EXPECT_EQ(SettingCountOf(kPsdImport), 0u);
  host::ComPtr<IUnknown> object;
  ASSERT_EQ(CreateObject(kPsdImport, IID_IUnknown, object.put_void()), S_OK);
  host::ComPtr<ISettingTable> table;
  EXPECT_EQ(object.As(IID_ISettingTable, table), E_NOINTERFACE);
}

// --- the pages ------------------------------------------------------------------------

class ExportPageRows : public testing::TestWithParam<FilterCase> {
 protected:
  void TearDown() override {
    if (filter_) {
      filter_->DestroyOptionPage();
      filter_->DestroyFormatPage();
    }
    if (IsWindow(parent_)) DestroyWindow(parent_);
    if (IsWindow(formatParent_)) DestroyWindow(formatParent_);
  }
  HWND parent_ = nullptr;
  HWND formatParent_ = nullptr;
  ComPtr<IBitmapExportFilter> filter_;
  host::PageSite site_;
  host::FormatPageHost formats_;
};

// With both pages open the array is what the pages store: the host's format page the
// common records (within the rows' ranges), the own page the format's records with the
// rows' bounds. A choice is two radio buttons, the control's id for 0 and the next for 1;
// a slider sits on its control's id and its label shows the value.
TEST_P(ExportPageRows, PagesStoreWhatTheRowsSay) {
  const FilterCase& c = GetParam();
  const std::vector<Row> rows = RowsOf(c.xx);
  parent_ = MakeHostWindow(220, 260);
  formatParent_ = MakeHostWindow(220, 260);
  filter_ = NewExporter(c.xx);
  ASSERT_TRUE(parent_ && formatParent_ && filter_);
  ASSERT_EQ(filter_->CreateOptionPage(&site_, parent_), S_OK);
  ASSERT_EQ(filter_->CreateFormatPage(&formats_, HandleToULong(formatParent_), 0), S_OK);
  HWND page = GetWindow(parent_, GW_CHILD);
  ASSERT_NE(page, nullptr);

  std::vector<SettingValue> values = CopySettings(filter_.get());
  ASSERT_EQ(values.size(), SettingCountOf(c.xx));
  for (const Row& row : rows) {
    const SettingValue& v = values[row.index];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(v.type, row.type);
    EXPECT_EQ(RecordValue(v), row.shownFirst);
    if (row.index < 8) {
      EXPECT_EQ(RecordMinimum(v), row.low);
      EXPECT_EQ(RecordMaximum(v), row.high);
      continue;
    }
    ExpectRecordOfRow(v, row, "stored");
    if (row.controlKind == kControlSlider) {
      EXPECT_NE(GetDlgItem(page, row.controlId), nullptr);
      char label[32] = {};
      GetWindowTextA(GetDlgItem(page, row.labelId), label, sizeof(label));
      EXPECT_EQ(std::string(label), std::to_string(static_cast<int32_t>(row.value)));
    }
    if (row.controlKind == kControlChoice) {
      ASSERT_TRUE(KelvClick(GetDlgItem(page, row.controlId + 1)));
      const SettingValue on = CopySettings(filter_.get())[row.index];
      EXPECT_EQ(on.integer.value, 1);
      ExpectRecordOfRow(on, row, "clicked");
      ASSERT_TRUE(KelvClick(GetDlgItem(page, row.controlId)));
      EXPECT_EQ(CopySettings(filter_.get())[row.index].integer.value, 0);
    }
  }
}

std::vector<FilterCase> ExportersWithPages() {
  std::vector<FilterCase> out;
  for (const FilterCase& c : kFilters) {
    if (c.exporter && c.page) out.push_back(c);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Filters, ExportPageRows, testing::ValuesIn(ExportersWithPages()),
                         [](const testing::TestParamInfo<FilterCase>& info) {
                           return std::string(info.param.name);
                         });

// --- what an import fills -------------------------------------------------------------

struct ReadCase {
  const char* name;
  uint8_t importer;
  uint8_t exporter;
  const char* extension;
  int32_t format;  // the export's Format setting
  int32_t option;  // index of a format setting to set (0: none)
  int32_t optionValue;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

const ReadCase kReads[] = {
    {"bmp_rle", kBmpImport, kBmpExport, "bmp", 2, 8, 1},
    {"bmp_24bit", kBmpImport, kBmpExport, "bmp", 7, 0, 0},
    {"png_interlaced", kPngImport, kPngExport, "png", 8, 8, 1},
    {"png_4bit", kPngImport, kPngExport, "png", 1, 0, 0},
    {"jpeg", kJpgImport, kJpgExport, "jpg", 7, 9, 1},
    {"kvd", kKvdImport, kKvdExport, "kvd", 8, 0, 0},
};

class ReadRows : public testing::TestWithParam<ReadCase> {
 protected:
  TempDir dir_;
};

TEST_P(ReadRows, AnImportFillsEveryRowsRecord) {
  const ReadCase& c = GetParam();
  FakeDocument document(6, 5);
  const std::string path = dir_.file(std::string("read.") + c.extension);
  {
    ComPtr<IBitmapExportFilter> exporter = NewExporter(c.exporter);
    ASSERT_TRUE(exporter);
    SetIntegerOption(exporter.get(), 0, c.format);
    if (c.format <= 2) SetIntegerOption(exporter.get(), 2, 1 << BufferFormatBits(c.format));
    if (c.option != 0) {
      SetIntegerOption(exporter.get(), static_cast<uint32_t>(c.option), c.optionValue);
    }
    std::u16string wide = Wide(path);
    ASSERT_EQ(exporter->Open(&document, wide.c_str()), S_OK);
    ASSERT_EQ(exporter->Write(&document), S_OK);
    ASSERT_EQ(exporter->Close(), S_OK);
  }
  const std::vector<Row> rows = RowsOf(c.importer);
  ComPtr<IBitmapImportFilter> importer = NewImporter(c.importer);
  std::u16string wide = Wide(path);
  ASSERT_EQ(importer->Open(wide.c_str()), S_OK);
  DocumentInfo info{};
  ASSERT_EQ(importer->GetInfo(&info), S_OK);
  const std::vector<SettingValue> values = CopySettings(importer.get());
  ASSERT_EQ(values.size(), SettingCountOf(c.importer));
  for (const Row& row : rows) {
    ExpectRecordOfRow(values[row.index], row, "read");
    // LocalPalettes, HostPercent, PaletteOption, RenderOption and RenderLevel never
    // depend on the file: they are their rows' values.
    if (row.index >= 3 && row.index < 8) {
      EXPECT_EQ(RecordValue(values[row.index]), row.value) << row.name;
    }
  }
  EXPECT_EQ(RecordValue(values[0]), info.format);
  if (c.option != 0 && c.importer != kJpgImport) {
    EXPECT_EQ(RecordValue(values[static_cast<size_t>(c.option)]), c.optionValue);
  }
  EXPECT_EQ(importer->Close(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadRows, testing::ValuesIn(kReads),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kelv::test
