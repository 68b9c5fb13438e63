// The modifiers' upper limits come from the stored settings (SelectionAdjustments), held
// to 16,000, 100 when absent; the amount row, its page field and the amount in use follow.
#include <gtest/gtest.h>

#include <string>

#include "resources/module_resources.h"
#include "server/module.h"
#include "server/setting_table.h"
#include "tests/selection/modifier_driver.h"
#include "win32/registry.h"
#include "win32/resource_data.h"

namespace kelv::test {
namespace {

// Stores modifier limits in the current user's registry, starts the module and checks that its
// selection modifiers obey them. The fixture writes one low limit, one above the cap and leaves
// one out, all before the attach call; after each test it detaches and deletes the key. One test
// reads the amount row through the settings interface, the other compares the masks of two expand
// runs.
const char kKey[] = "Software\\Talix\\Kelvane_Main\\Tools\\SelectionAdjustments";

class StoredLimits : public testing::Test {
 protected:
  void SetUp() override {
    instance_ =
        KelvRegisterModule(reinterpret_cast<const void*>(&ModuleProcessEntry), &kKelvMainResources);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD expand = 7, feather = 20000;
    RegSetValueExA(key, "Expand.MaxAmount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&expand),
                   4);
    RegSetValueExA(key, "Feather.MaxAmount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&feather),
                   4);
    // A value left by an earlier run would hide the default of 100. The result is ignored because
    // the value may already be absent.
    RegDeleteValueA(key, "Contract.MaxAmount");
    RegCloseKey(key);
    // Attaching follows the registry writes, so the module cannot start with older limits.
    ModuleProcessEntry(instance_, DLL_PROCESS_ATTACH, nullptr);
    ASSERT_NE(Module(), nullptr);
  }
  void TearDown() override {
    ModuleProcessEntry(instance_, DLL_PROCESS_DETACH, nullptr);
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
  }

  // The amount row as hosts read it.
  static SettingRow AmountRow(CreateFunction create) {
    Modifier modifier(create);
    host::ComPtr<ISettingTable> table;
    EXPECT_EQ(modifier->QueryInterface(IID_ISettingTable, table.put_void()), S_OK);
    const SettingRow* rows = nullptr;
    uint32_t count = 0, rowSize = 0;
    EXPECT_EQ(table->GetSettingRows(&rows, &count, &rowSize), S_OK);
    EXPECT_EQ(rowSize, sizeof(SettingRow));
    EXPECT_EQ(count, 1u);
    // gtest's ASSERT macros need a void function, so a wrong count still reaches this line; the
    // blank row avoids reading rows[0] from an empty table.
    return count == 1 ? rows[0] : SettingRow{};
  }

  HINSTANCE instance_ = nullptr;
};

TEST_F(StoredLimits, RowsAndFieldsTakeTheStoredLimit) {
  const struct {
    CreateFunction create;
    double maximum;
    int32_t field;
  } cases[] = {
      {CreateSELExpand, 7, 1145},
      {CreateSELFeather, 16000, 1142},  // 20,000 stored
      {CreateSELContract, 100, 1148},   // nothing stored
  };
  for (const auto& c : cases) {
    const SettingRow row = AmountRow(c.create);
    // The rows are packed records: their fields are read into locals before comparing.
    const double maximum = row.maximum, controlMaximum = row.ControlMaximum();
    const double initial = row.control.value, pageStep = row.control.pageStep;
    const uint32_t kind = row.control.kind;
    const int32_t field = row.control.id;
    EXPECT_STREQ(row.name, "amount");
    EXPECT_EQ(maximum, c.maximum);
    EXPECT_EQ(kind, kControlField);
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(controlMaximum, c.maximum);
    // The amount starts at 15 unless the limit is lower: 7 for expand, 15 for feather and
    // contract.
    EXPECT_EQ(initial, std::min(15.0, c.maximum));
    EXPECT_EQ(pageStep, 5);
  }
}

TEST_F(StoredLimits, AnAmountAboveTheLimitWorksAsTheLimit) {
  host::Selection a(30, 30), b(30, 30);
  a.set(15, 15, 255);
  b.set(15, 15, 255);
  Modifier over(CreateSELExpand), atLimit(CreateSELExpand);
  // The record itself allows up to 100, so 50 is within its range. Radius 7 covers x and y from 8
  // to 22, while radius 50 would fill the 30 x 30 mask.
  ASSERT_EQ(over.SetAmount(50), S_OK);
  ASSERT_EQ(atLimit.SetAmount(7), S_OK);
  ASSERT_EQ(over->Apply(&a), S_OK);
  ASSERT_EQ(atLimit->Apply(&b), S_OK);
  EXPECT_EQ(a.mask(), b.mask());
}

}  // namespace
}  // namespace kelv::test
