// The declared settings of every color filter, walked through the class list: names,
// indices, ranges and initial values of the rows, and the page controls they name in the
// filter's dialog. What the records themselves hold is pinned by the observed record.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "colorfilters/color_filter.h"
#include "colorfilters/gradient_bands.h"
#include "resources/module_resources.h"
#include "resources/resource_ids.h"
#include "server/class_list.h"
#include "server/interface_ids.h"

namespace kelv::test {
namespace {

// Walks the class list, creates an object of each class and checks the setting rows of those that
// turn out to be color filters. ClassEntry pairs a class's name with its create function;
// ColorFilterObject wraps the object made and yields null for other families, which the tests
// skip. From the filter come its rows and its descriptor, whose dialog id leads to the templates
// in the module's resources where the rows' controls must be found. The last test leaves the class
// list aside and checks the table of band rows directly.
struct ClassEntry {
  const char* word;
  HRESULT (*create)(IUnknown* outer, void** out);
};

// #word makes the entry's text and Create##word names its create function; the other two arguments
// of a list item are dropped.
#define KELV_CLASS_ENTRY(xx, word, prefix) {#word, &Create##word},
const ClassEntry kClasses[] = {KELV_CLASS_LIST(KELV_CLASS_ENTRY)};
#undef KELV_CLASS_ENTRY

const res::DialogTemplate* FindDialog(uint32_t id) {
  const auto& r = kKelvMainResources;
  for (uint32_t i = 0; i < r.dialogCount; ++i) {
    if (r.dialogs[i].id == id) return &r.dialogs[i];
  }
  return nullptr;
}

// A null dialog counts as one without controls, so a failed FindDialog shows up as a missing
// control, not as a crash.
bool DialogHasControl(const res::DialogTemplate* dialog, int32_t id) {
  if (!dialog) return false;
  for (uint32_t i = 0; i < dialog->controlCount; ++i) {
    if (dialog->controls[i].id == static_cast<uint32_t>(id)) return true;
  }
  return false;
}

// Lower case letters, digits, '.' and '_', starting with a letter.
bool IsScriptName(const std::string& name) {
  // The first character is tested on its own because digits, '.' and '_' are allowed further on:
  // "band1.red" passes, "1band" and "" do not.
  if (name.empty() || name[0] < 'a' || name[0] > 'z') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// One color filter object of the class list, created through its family's create
// function; null for the classes of other families.
class ColorFilterObject {
 public:
  explicit ColorFilterObject(const ClassEntry& entry) {
    void* object = nullptr;
    if (FAILED(entry.create(nullptr, &object)) || !object) return;
    unknown_ = static_cast<INonDelegatingUnknown*>(object);
    void* filter = nullptr;
    if (SUCCEEDED(unknown_->QueryInterface(IID_IBitmapColorFilter, &filter))) {
      // The query merely probes the family. Its reference is given back at once; the one from
      // creation keeps the object alive until the destructor.
      static_cast<IUnknown*>(filter)->Release();
      // A static_cast checks nothing at run time, so it relies on the object having answered for
      // the color filter interface.
      filter_ = static_cast<ColorFilter*>(unknown_);
    }
  }
  ~ColorFilterObject() {
    if (unknown_) unknown_->Release();
  }
  // A copy would hold the same pointer without a reference of its own, and both destructors would
  // release it.
  ColorFilterObject(const ColorFilterObject&) = delete;
  ColorFilterObject& operator=(const ColorFilterObject&) = delete;

  ColorFilter* get() const { return filter_; }
  IUnknown* unknown() const { return unknown_; }

 private:
  INonDelegatingUnknown* unknown_ = nullptr;
  ColorFilter* filter_ = nullptr;
};

// The filters whose pages show the band editor find its controls in its own dialog.
std::vector<const res::DialogTemplate*> DialogsOf(const ColorFilter& filter) {
  // The filter's own dialog stays first, null if not found, since a caller tests dialogs[0] for
  // it.
  std::vector<const res::DialogTemplate*> dialogs = {FindDialog(filter.descriptor().dialogId)};
  for (const SettingRow& row : filter.settingRows()) {
    if (row.control.kind == kControlBands) {
      dialogs.push_back(FindDialog(IDD_GRADIENT_BANDS));
      break;
    }
  }
  return dialogs;
}

bool AnyDialogHas(const std::vector<const res::DialogTemplate*>& dialogs, int32_t id) {
  for (const res::DialogTemplate* dialog : dialogs) {
    if (DialogHasControl(dialog, id)) return true;
  }
  return false;
}

TEST(ColorFilterSettingRows, EveryFilterWithSettingsDeclaresOneRowPerRecordInOrder) {
  int filters = 0;
  for (const ClassEntry& entry : kClasses) {
    ColorFilterObject object(entry);
    if (!object.get()) continue;
    ++filters;
    SCOPED_TRACE(entry.word);
    const ColorFilter& filter = *object.get();
    const SettingRows rows = filter.settingRows();
    const uint32_t count = filter.descriptor().settingCount;
    // Rows in record order, one per record, so that kRows[kSetting] is that record's row.
    ASSERT_EQ(rows.size(), count);
    for (uint32_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].index, i);
    EXPECT_EQ(SettingCountOf(rows), count);

    // Hosts reach the same rows through the table interface; classes without settings do
    // not answer.
    ISettingTable* table = nullptr;
    const HRESULT hr =
        object.unknown()->QueryInterface(IID_ISettingTable, reinterpret_cast<void**>(&table));
    if (count == 0) {
      EXPECT_EQ(hr, E_NOINTERFACE);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    const SettingRow* reported = nullptr;
    uint32_t reportedCount = 0, rowSize = 0;
    EXPECT_EQ(table->GetSettingRows(&reported, &reportedCount, &rowSize), S_OK);
    EXPECT_EQ(rowSize, sizeof(SettingRow));
    // The same address, not just equal contents: the interface hands out the filter's own table.
    EXPECT_EQ(reported, rows.data());
    EXPECT_EQ(reportedCount, count);
    table->Release();
  }
  // Without this the test would pass on a list where each entry was skipped.
  EXPECT_GT(filters, 0) << "no color filter in the class list";
}

TEST(ColorFilterSettingRows, NamesAreUniqueLowerCaseScriptNames) {
  for (const ClassEntry& entry : kClasses) {
    ColorFilterObject object(entry);
    if (!object.get()) continue;
    SCOPED_TRACE(entry.word);
    std::set<std::string> names;
    for (const SettingRow& row : object.get()->settingRows()) {
      // A missing name becomes an empty one, which IsScriptName rejects; building a string from
      // null would be undefined.
      const std::string name = row.name ? row.name : "";
      EXPECT_TRUE(IsScriptName(name)) << "record " << row.index << ": \"" << name << "\"";
      EXPECT_TRUE(names.insert(name).second) << "\"" << name << "\" twice";
      EXPECT_TRUE(row.meaning && row.meaning[0] != '\0') << name;
    }
  }
}

TEST(ColorFilterSettingRows, InitialValuesLieInTheirRanges) {
  for (const ClassEntry& entry : kClasses) {
    ColorFilterObject object(entry);
    if (!object.get()) continue;
    SCOPED_TRACE(entry.word);
    for (const SettingRow& row : object.get()->settingRows()) {
      SCOPED_TRACE(row.name);
      ASSERT_TRUE(row.type == kSettingInteger || row.type == kSettingReal);
      EXPECT_LE(row.minimum, row.maximum);
      EXPECT_LE(row.Low(), row.High());
      if (row.type == kSettingInteger) {
        // The cast drops any fraction, so 1.5 would be compared with 1 and fail; whole numbers
        // come through unchanged.
        EXPECT_EQ(row.value, static_cast<int32_t>(row.value));
        EXPECT_EQ(row.minimum, static_cast<int32_t>(row.minimum));
        EXPECT_EQ(row.maximum, static_cast<int32_t>(row.maximum));
      }
      // A record whose limits are its control's holds the control's initial value there.
      const bool controlUnits = (row.flags & kRowRangeInControlUnits) != 0;
      // With the flag, minimum and maximum are in the control's units and are compared with the
      // control's value; Low() and High() below are compared with the record's own value in either
      // case.
      const double value = controlUnits ? row.control.value : row.value;
      EXPECT_GE(value, row.minimum);
      EXPECT_LE(value, row.maximum);
      EXPECT_GE(row.value, row.Low());
      EXPECT_LE(row.value, row.High());
      if (row.control.kind == kControlSlider || row.control.kind == kControlField) {
        // A control whose limits are both 0 has no range of its own and shows the record's value;
        // one nonzero limit is enough to make control.value the one that counts.
        const bool ownRange = row.control.minimum != 0 || row.control.maximum != 0;
        const double shown = ownRange ? row.control.value : row.value;
        EXPECT_GE(shown, row.ControlMinimum());
        EXPECT_LE(shown, row.ControlMaximum());
      } else {
        EXPECT_EQ(row.flags & (kRowStoredByControl | kRowKeepsRecordRange | kRowIntegerField), 0u)
            << "only a framework slider or field stores a record";
      }
      if (row.flags & kRowIntegerField) {
        EXPECT_EQ(row.control.kind, static_cast<uint32_t>(kControlField));
        EXPECT_EQ(row.type, kSettingInteger);
      }
    }
  }
}

TEST(ColorFilterSettingRows, ControlsAndLabelsExistInTheFiltersDialog) {
  for (const ClassEntry& entry : kClasses) {
    ColorFilterObject object(entry);
    if (!object.get()) continue;
    SCOPED_TRACE(entry.word);
    const std::vector<const res::DialogTemplate*> dialogs = DialogsOf(*object.get());
    ASSERT_NE(dialogs[0], nullptr) << "dialog " << object.get()->descriptor().dialogId;
    for (const SettingRow& row : object.get()->settingRows()) {
      SCOPED_TRACE(row.name);
      const SettingControl& c = row.control;
      if (c.kind == kControlNone) {
        EXPECT_EQ(c.id, 0);
        continue;
      }
      EXPECT_TRUE(AnyDialogHas(dialogs, c.id)) << "control " << c.id;
      if (c.labelId != 0) {
        EXPECT_TRUE(AnyDialogHas(dialogs, c.labelId)) << "label " << c.labelId;
      }
    }
  }
}

// A colour or fill control stands for the records after its own: four channels of
// 0..65535 (red, green, blue, alpha) follow as rows without a control of their own.
TEST(ColorFilterSettingRows, HostColourAndFillControlsCoverTheirFollowingRecords) {
  for (const ClassEntry& entry : kClasses) {
    ColorFilterObject object(entry);
    if (!object.get()) continue;
    SCOPED_TRACE(entry.word);
    const SettingRows rows = object.get()->settingRows();
    for (size_t i = 0; i < rows.size(); ++i) {
      const uint32_t kind = rows[i].control.kind;
      if (kind != kControlColor && kind != kControlFill) continue;
      // A fill's own record precedes its channels, a colour's is the first of them: at i = 2 the
      // channels are rows 3 to 6 for a fill and 2 to 5 for a colour.
      const size_t first = kind == kControlFill ? i + 1 : i;
      ASSERT_LE(first + 4, rows.size()) << rows[i].name;
      for (size_t k = 0; k < 4; ++k) {
        const SettingRow& channel = rows[first + k];
        EXPECT_EQ(channel.minimum, 0);
        EXPECT_EQ(channel.maximum, 65535);
        // A colour's own row is its red channel and carries the control, so it is exempt.
        if (first + k != i) {
          EXPECT_EQ(channel.control.kind, static_cast<uint32_t>(kControlNone));
        }
      }
    }
  }
}

TEST(BandRows, SixteenBandsOfFourChannelsNamedByBandAndChannel) {
  EXPECT_STREQ(kBandRows[kBandCount].name, "bands");
  EXPECT_STREQ(kBandRows[kCurrentBand].name, "band");
  EXPECT_STREQ(kBandRows[BandRecord(0, 0)].name, "band1.red");
  // BandRecord counts bands from 0 and the names count from 1, so band 8 is "band9"; channel 2 is
  // blue.
  EXPECT_STREQ(kBandRows[BandRecord(8, 2)].name, "band9.blue");
  EXPECT_STREQ(kBandRows[BandRecord(9, 1)].name, "band10.green");
  EXPECT_STREQ(kBandRows[BandRecord(15, 3)].name, "band16.alpha");
  EXPECT_EQ(kBandRows.back().index, kBandSettingCount - 1);
  // The initial greys are the sixteen distinct source values' third components.
  std::set<double> greys;
  for (int32_t k = 0; k < kMaxBands; ++k) {
    uint16_t source[4];
    InitialBandSource(k, source);
    for (int32_t channel = 0; channel < 3; ++channel) {
      // All three colour rows take the same component, which makes the initial band grey.
      EXPECT_EQ(kBandRows[BandRecord(k, channel)].value, source[2]) << k;
    }
    EXPECT_EQ(kBandRows[BandRecord(k, 3)].value, 65535) << k;
    greys.insert(kBandRows[BandRecord(k, 0)].value);
  }
  // A set keeps equal values once, so its size reaches kMaxBands only if no two bands start with
  // the same grey.
  EXPECT_EQ(greys.size(), static_cast<size_t>(kMaxBands));
}

}  // namespace
}  // namespace kelv::test
