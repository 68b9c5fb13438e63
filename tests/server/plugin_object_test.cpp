// The plug-in object: QueryInterface rules, the common operations 0 to 14 and each
// class's descriptor as the host sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/com_ptr.h"
#include "tests/server/module_api.h"
#include "win32/crt.h"
#include "win32/gdi.h"

namespace kelv::test {
namespace {

using host::ComPtr;

// Checks the objects that the module's class factory hands out, mostly against a table with one
// row per class. The first two tests walk that whole table: a row's Kind selects the interfaces
// the class must answer, and the other columns are compared with what its common operations
// report. The later tests pick single classes by their byte and look at table positions, storage
// of settings, bitmaps and file type strings. Each test creates its own objects through
// CreateObject, so apart from the constant tables and the loaded module they share nothing.
enum Kind { kImport, kExport, kTool, kBrush, kColor, kTransition, kSelection };

// One expected row. `xx` goes to CreateObject and selects the class, while `word` only labels
// failures. `flags` and `documents` are compared with the two outputs of GetPluginType, `settings`
// with GetSettingCount.
struct ClassCase {
  uint8_t xx;
  const char* word;
  Kind kind;
  uint32_t flags;
  uint32_t documents;
  uint32_t settings;
  // A row with a single name leaves the other two pointers null, so only names[0] may be read for
  // classes that are not tools. A tool row has to spell out all three, with "" for a mode it
  // lacks, because the comparison with a std::string must not get a null pointer.
  const char* names[3];  // the name, or a tool's three mode names
};

// Expected facts of every class, in table order.
const ClassCase kClasses[] = {
    {0x38, "KVDImport", kImport, 0x1, 3, 8, {"Kelvane Import"}},
    {0x00, "BMPImport", kImport, 0x1, 1, 9, {"BMP Import"}},
    {0x03, "AVIImport", kImport, 0x1, 2, 9, {"AVI Import"}},
    {0x08, "JPGImport", kImport, 0x1, 1, 10, {"JPG Import"}},
    {0x09, "GIFImport", kImport, 0x1, 3, 13, {"GIF Import"}},
    {0x12, "PSDImport", kImport, 0x1, 1, 0, {"PSD Import"}},
    {0x32, "PNGImport", kImport, 0x1, 1, 9, {"PNG Import"}},
    {0x39, "KVDExport", kExport, 0x2, 3, 8, {"Kelvane Export"}},
    {0x0A, "BMPExport", kExport, 0x2, 1, 9, {"BMP Export"}},
    {0x0B, "AVIExport", kExport, 0x2, 2, 9, {"AVI Export"}},
    {0x0C, "JPGExport", kExport, 0x2, 1, 10, {"JPG Export"}},
    {0x0D, "GIFExport", kExport, 0x2, 3, 13, {"GIF Export"}},
    {0x33, "PNGExport", kExport, 0x2, 1, 9, {"PNG Export"}},
    {0x01, "BMPDrawPixel", kTool, 768, 3, 1, {"Paintbrush", "Freehand Line Selection", "Pen Path"}},
    {0x02, "BMPDrawLine", kTool, 768, 3, 4, {"Line", "Line Selection", "Line Path"}},
    {0x18, "BMPDrawRectangle", kTool, 768, 3, 6, {"Rectangle", "Rectangular Selection", ""}},
    {0x19, "BMPDrawEllipse", kTool, 768, 3, 5, {"Ellipse", "Elliptical Selection", ""}},
    {0x23, "BMPPolygonTool", kTool, 768, 3, 7, {"Polygon", "Polygon Selection", ""}},
    {0x22,
     "BMPClosedShapeTool",
     kTool,
     768,
     3,
     1,
     {"Closed Shape", "Lasso Selection", "Closed Path"}},
    {0x11, "BMPDrawFont", kTool, 768, 3, 5, {"Text", "Text Selection", "Font Path"}},
    {0x1A, "BMPDrawPaint", kTool, 768, 3, 4, {"Paint", "Magic Wand Selection", ""}},
    {0x2D, "BMPEyeDropper", kTool, 256, 3, 2, {"Eye Dropper", "", ""}},
    {0x17, "BMPZoom", kTool, 256, 3, 0, {"Zoom", "", ""}},
    {0x05, "BMPRoundPF", kBrush, 0x10, 3, 8, {"Round"}},
    {0x20, "BMPRectanglePF", kBrush, 0x10, 3, 8, {"Rectangular"}},
    {0x06, "BMPDrawCF", kColor, 0x3000, 3, 0, {"Solid Color"}},
    {0x28, "BMPSharpenCF", kColor, 0xB000, 3, 1, {"Sharpen"}},
    {0x0E, "BMPSmudgeCF", kColor, 0xA000, 3, 1, {"Blur"}},
    {0x42, "BMPGaussianBlurCF", kColor, 0xA000, 3, 1, {"Gaussian Blur"}},
    {0x15, "BMPEmbossCF", kColor, 0xB000, 3, 3, {"Emboss"}},
    {0x27, "BMPColorizeCF", kColor, 0x23000, 3, 4, {"Colorize"}},
    {0x1E, "BMPBrConCF", kColor, 0x23000, 3, 2, {"Brightness/Contrast"}},
    {0x1C, "BMPGrayScaleCF", kColor, 0x23000, 3, 1, {"Grayscale"}},
    {0x29, "BMPGammaCF", kColor, 0x23000, 3, 4, {"Gamma Correction"}},
    {0x24, "BMPDilateCF", kColor, 0xB000, 3, 0, {"Dilate"}},
    {0x25, "BMPErodeCF", kColor, 0xB000, 3, 0, {"Erode"}},
    {0x43, "BMPFadeCF", kColor, 0x22000, 3, 6, {"Fade"}},
    {0x44, "BMPInvertCF", kColor, 0x22000, 3, 1, {"Invert Colors"}},
    {0x2B, "BMPFlipCF", kColor, 0x10000, 3, 0, {"Flip"}},
    {0x2E, "BMPMirrorCF", kColor, 0x10000, 3, 0, {"Mirror"}},
    {0x21, "BMPShadowCF", kColor, 0x4000, 3, 7, {"Drop Shadow"}},
    {0x1D, "BMPMoveCF", kColor, 0x10000, 3, 7, {"Move"}},
    {0x30, "BMPSizeCF", kColor, 0x10000, 3, 8, {"Stretch/Shrink"}},
    {0x2F, "BMPRotateCF", kColor, 0x10000, 3, 7, {"Rotate"}},
    {0x37, "BMPNoiseCF", kColor, 0x7000, 3, 2, {"Random Noise"}},
    {0x1B, "BMPLinearGradCF", kColor, 0x6000, 3, 68, {"Linear Gradient"}},
    {0x34, "BMPEllipticalGradCF", kColor, 0x6000, 3, 71, {"Elliptical Gradient"}},
    {0x13, "TRNFade", kTransition, 0x100000, 3, 0, {"Fade"}},
    {0x1F, "TRNSlide", kTransition, 0x100000, 3, 2, {"Slide In/Out"}},
    {0x16, "TRNWave", kTransition, 0x100000, 3, 4, {"Wave In"}},
    {0x3A, "SELFeather", kSelection, 0x200000, 3, 1, {"Feather"}},
    {0x3B, "SELExpand", kSelection, 0x200000, 3, 1, {"Expand"}},
    {0x3C, "SELContract", kSelection, 0x200000, 3, 1, {"Contract"}},
    {0x3D, "TRNDissolve", kTransition, 0x100000, 3, 2, {"Dissolve"}},
    {0x3E, "TRNMosaic", kTransition, 0x100000, 3, 2, {"Mosaic"}},
    {0x3F, "TRNWipe", kTransition, 0x100000, 3, 2, {"Wipe"}},
    {0x40, "TRNSlats", kTransition, 0x100000, 3, 3, {"Slats"}},
    {0x41, "TRNClock", kTransition, 0x100000, 3, 3, {"Clock"}},
};

// The plug-in IIDs each kind answers, most derived first.
std::vector<IID> KindIids(Kind kind) {
  // The first test asks for a wider list of IIDs and expects E_NOINTERFACE for those not returned
  // here, so an entry left out fails just like one too many.
  switch (kind) {
    case kImport:
      return {IID_IBitmapImportFilter, IID_IImportFilter, IID_IFileFilter, IID_IPluginOptions,
              IID_IPlugin};
    case kExport:
      return {IID_IBitmapExportFilter, IID_IExportFilter, IID_IFileFilter, IID_IPluginOptions,
              IID_IPlugin};
    case kTool:
      return {IID_IBitmapTool, IID_IPluginOptions, IID_IPlugin};
    case kBrush:
      return {IID_IBitmapPixelFilter, IID_IPluginOptions, IID_IPlugin};
    case kColor:
      return {IID_IBitmapColorFilter, IID_IPluginOptions, IID_IPlugin};
    // Transitions and selection classes both land here and are expected to answer
    // IID_IBitmapEffect. A Kind added later would also fall into this case unless it gets its own.
    default:
      return {IID_IBitmapEffect, IID_IPluginOptions, IID_IPlugin};
  }
}

// Must contain every IID that KindIids can return, since an IID absent from this list is never
// asked for. IID_IUnknown is left out on purpose of the loop's rule: it has to give a different
// pointer from the plug-in IIDs.
const IID kAllPluginIids[] = {IID_IPlugin,
                              IID_IFileFilter,
                              IID_IImportFilter,
                              IID_IExportFilter,
                              IID_IPluginOptions,
                              IID_IBitmapImportFilter,
                              IID_IBitmapExportFilter,
                              IID_IBitmapTool,
                              IID_IBitmapPixelFilter,
                              IID_IBitmapColorFilter,
                              IID_IBitmapEffect};

// Produces a std::string so that EXPECT_EQ compares characters and not pointers, and can print
// both sides on failure.
std::string Narrow(const WCHAR* text) {
  return kelv::WideToUtf8(text);
}

// Asks each class for all eleven plug-in IIDs. An import class, for example, must accept five and
// refuse six. The accepted ones must share one pointer that differs from the object's IUnknown,
// and querying that pointer for IID_IUnknown must lead back to the first one, which is the COM
// identity rule.
TEST(PluginObject, EveryClassAnswersExactlyItsKindsInterfacesWithOnePointer) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.word);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(CreateObject(c.xx, IID_IUnknown, unknown.put_void()), S_OK);
    std::vector<IID> expected = KindIids(c.kind);
    void* plugin = nullptr;
    for (const IID& iid : kAllPluginIids) {
      // Starts non-null so that a refused query passes only if QueryInterface itself wrote null.
      void* out = reinterpret_cast<void*>(1);
      HRESULT hr = unknown->QueryInterface(iid, &out);
      bool wanted = std::find(expected.begin(), expected.end(), iid) != expected.end();
      EXPECT_EQ(hr, wanted ? S_OK : E_NOINTERFACE);
      if (!wanted) {
        EXPECT_EQ(out, nullptr);
        continue;
      }
      // The first accepted pointer becomes the reference for the remaining IIDs of this class.
      if (!plugin) plugin = out;
      EXPECT_EQ(out, plugin) << "every plug-in IID yields the same table";
      EXPECT_NE(out, static_cast<void*>(unknown.get()));
      // Gives back the reference QueryInterface added. The cast from void* works because every COM
      // interface table begins with the IUnknown methods. `plugin` keeps the same address without
      // a reference of its own and stays usable only because `unknown` holds the object.
      static_cast<IUnknown*>(out)->Release();
    }
    IUnknown* again = nullptr;
    // Goes the opposite way, from the plug-in pointer to IUnknown. The result carries its own
    // reference, hence the Release below.
    ASSERT_EQ(static_cast<IUnknown*>(plugin)->QueryInterface(IID_IUnknown,
                                                             reinterpret_cast<void**>(&again)),
              S_OK);
    EXPECT_EQ(again, unknown.get());
    again->Release();
  }
}

TEST(PluginObject, CommonOperationsReportTheDescriptor) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.word);
    ComPtr<IPluginOptions> plugin;
    ASSERT_EQ(CreateObject(c.xx, IID_IPluginOptions, plugin.put_void()), S_OK);
    // `count` starts at 99, which no row expects, so a class with 0 settings cannot pass without
    // the call writing its output. No row expects 0 for `flags` or `documents`, so zero serves the
    // same purpose there.
    uint32_t flags = 0, documents = 0, count = 99;
    EXPECT_EQ(plugin->GetPluginType(&flags, &documents), S_OK);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(documents, c.documents);
    EXPECT_EQ(plugin->GetSettingCount(&count), S_OK);
    EXPECT_EQ(count, c.settings);
    EXPECT_EQ(plugin->Initialize(nullptr), S_OK);
    EXPECT_EQ(plugin->Terminate(), S_OK);

    PluginNames names;
    // Fills the record with a non-zero pattern. The zero fields and the empty names checked below
    // can then only come from GetNames writing them.
    std::memset(&names, 0xBD, sizeof(names));
    ASSERT_EQ(plugin->GetNames(&names), S_OK);
    EXPECT_EQ(names.one, 1);
    EXPECT_EQ(names.zero1, 0);
    EXPECT_EQ(names.zero2, 0);
    // Tools carry their names per mode and leave the general name empty; the other kinds do the
    // reverse. The rectangle tool, for instance, gives "Rectangle", "Rectangular Selection" and an
    // empty third name.
    if (c.kind == kTool) {
      EXPECT_EQ(names.name[0], 0) << "tools leave the name empty";
      for (int i = 0; i < 3; ++i) EXPECT_EQ(Narrow(names.modeNames[i]), c.names[i]);
    } else {
      EXPECT_EQ(Narrow(names.name), c.names[0]);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(names.modeNames[i][0], 0);
    }
  }
}

// Calls by position, so a virtual method that is inserted, removed or moved in an interface fails
// here even though code using the typed methods would still compile. Slots 0 to 2 belong to
// IUnknown.
TEST(PluginObject, OperationsSitAtTheirSlots) {
  ComPtr<IBitmapColorFilter> filter;
  ASSERT_EQ(CreateObject(0x1E, IID_IBitmapColorFilter, filter.put_void()), S_OK);
  uint32_t count = 0;
  // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
  // inside the template list. The expected 2 is the setting count in the table row of class 0x1E.
  EXPECT_EQ((CallSlot<HRESULT, uint32_t*>(filter.get(), 13, &count)), S_OK);
  EXPECT_EQ(count, 2u);
  uint32_t flags = 0, documents = 0;
  EXPECT_EQ((CallSlot<HRESULT, uint32_t*, uint32_t*>(filter.get(), 5, &flags, &documents)), S_OK);
  EXPECT_EQ(flags, 0x23000u);
  // Slot 15 is Apply: without a canvas and a region it fails.
  EXPECT_LT((CallSlot<HRESULT, void*, void*, uint32_t>(filter.get(), 15, nullptr, nullptr, 0u)), 0);

  ComPtr<IBitmapEffect> transition;
  ASSERT_EQ(CreateObject(0x13, IID_IBitmapEffect, transition.put_void()), S_OK);
  EXPECT_EQ((CallSlot<HRESULT>(transition.get(), 15)), S_OK) << "slot 15 does nothing";
  EXPECT_EQ((CallSlot<HRESULT>(transition.get(), 17)), S_OK) << "slot 17 does nothing";

  ComPtr<IBitmapTool> tool;
  ASSERT_EQ(CreateObject(0x18, IID_IBitmapTool, tool.put_void()), S_OK);
  // Both values start at -1 because one expected result is 0, which must be seen to be written.
  int32_t toolFlags[2] = {-1, -1};
  EXPECT_EQ((CallSlot<HRESULT, int32_t*>(tool.get(), 21, toolFlags)), S_OK);
  EXPECT_EQ(toolFlags[0], 2);
  EXPECT_EQ(toolFlags[1], 0);

  ComPtr<IBitmapExportFilter> exporter;
  ASSERT_EQ(CreateObject(0x33, IID_IBitmapExportFilter, exporter.put_void()), S_OK);
  uint32_t caps[12];
  // The filler equals none of the expected entries, so the five zeros among the twelve have to be
  // stored by the call too.
  std::fill(std::begin(caps), std::end(caps), 0xDEADBEEF);
  EXPECT_EQ((CallSlot<HRESULT, uint32_t*>(exporter.get(), 23, caps)), S_OK);
  const uint32_t pngCaps[12] = {0x17, 0x17, 0x17, 0x03, 0, 0, 0, 0x11, 0x35, 0x15, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(caps[i], pngCaps[i]) << "format " << i;
}

// Before any settings were supplied, GetSettings succeeds for both kinds but gives different
// results. Class 0x1E has two settings in the table and still returns a null array with count 0,
// while class 0x00 returns an array of nine.
TEST(PluginObject, SettingsWithoutAPageFollowTheKind) {
  ComPtr<IPluginOptions> filter;
  ASSERT_EQ(CreateObject(0x1E, IID_IPluginOptions, filter.put_void()), S_OK);
  // Dummy pointer and count, so that the null and the 0 expected below must be written by the
  // call.
  SettingValue* values = reinterpret_cast<SettingValue*>(1);
  uint32_t count = 99;
  EXPECT_EQ(filter->GetSettings(&values, &count), S_OK);
  EXPECT_EQ(values, nullptr) << "a color filter without a page returns no array";
  EXPECT_EQ(count, 0u);

  ComPtr<IPluginOptions> importer;
  ASSERT_EQ(CreateObject(0x00, IID_IPluginOptions, importer.put_void()), S_OK);
  // `values` is null and `count` is 0 from the call before, so neither check can pass on a
  // leftover.
  EXPECT_EQ(importer->GetSettings(&values, &count), S_OK);
  EXPECT_NE(values, nullptr) << "an import filter returns its own array";
  EXPECT_EQ(count, 9u);
}

// Sends one record of several types and reads them back through GetSettings. Text and byte buffers
// must come back at other addresses than the caller's, since the object keeps copies; the caller's
// buffers therefore need to live only as long as the call. The test releases nothing it gets from
// GetSettings, because that memory stays with the object.
TEST(PluginObject, SetSettingsCopiesByTypeAndOwnsItsBuffers) {
  ComPtr<IPluginOptions> importer;  // BMP import: nine settings, array readable without a page
  ASSERT_EQ(CreateObject(0x00, IID_IPluginOptions, importer.put_void()), S_OK);
  // The count must equal the class's own number of settings. Zero fails here, where nine are
  // needed, and succeeds at the end of the test for a class that has none.
  EXPECT_EQ(importer->SetSettings(nullptr, 0, FALSE), E_FAIL) << "count 0 on a class with settings";

  SettingValue in[9] = {};
  std::u16string longText = u"some text that will be replaced";
  in[0].type = kSettingText;
  // The length counts characters without a terminator. The copy is read back below as a terminated
  // string, so the terminator has to be present in it.
  in[0].text.count = static_cast<uint32_t>(longText.size());
  in[0].text.chars = longText.data();
  in[1].type = kSettingText;  // zero characters: stored as an empty string
  in[1].text.count = 0;
  in[1].text.chars = nullptr;
  uint8_t bytes[3] = {1, 2, 3};
  in[2].type = kSettingBytes;
  in[2].bytes.count = 3;
  in[2].bytes.data = bytes;
  in[3].type = kSettingReal;
  in[3].real = {0.5, 0.0, 1.0};
  in[3].continuous = 1;
  in[3].enabled = 1;
  in[4].type = kSettingSixIntegers;
  // Writes 0, 11, 22, 33, 44 and 55. Checking only the last one, 55, shows that the copy reaches
  // the end of the group.
  for (int i = 0; i < 6; ++i) in[4].six[i] = i * 11;
  in[5].type = kSettingBytes;  // zero bytes: no buffer
  in[5].bytes.count = 0;
  in[5].bytes.data = bytes;
  // One record short of nine must be refused, which shows that a smaller count is not taken as a
  // partial update.
  EXPECT_EQ(importer->SetSettings(in, 8, FALSE), E_FAIL);
  ASSERT_EQ(importer->SetSettings(in, 9, FALSE), S_OK);

  SettingValue* out = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(importer->GetSettings(&out, &count), S_OK);
  ASSERT_EQ(count, 9u);
  // Pointer and real fields of the packed record are read into locals first: binding a
  // reference to them would be a misaligned access.
  const WCHAR* text0 = out[0].text.chars;
  const WCHAR* text1 = out[1].text.chars;
  const uint8_t* bytes2 = out[2].bytes.data;
  const uint8_t* bytes5 = out[5].bytes.data;
  const double real3 = out[3].real.value;
  const uint32_t count1 = out[1].text.count, count2 = out[2].bytes.count,
                 count5 = out[5].bytes.count;
  EXPECT_EQ(std::u16string(text0), longText);
  EXPECT_NE(text0, longText.data()) << "text is copied";
  // Fatal on failure because the next line dereferences the pointer. Text of length zero still
  // gets a buffer holding just the terminator.
  ASSERT_NE(text1, nullptr);
  EXPECT_EQ(text1[0], 0);
  EXPECT_EQ(count1, 0u);
  // Fatal as well: bytes2[2] is readable only if three bytes were stored.
  ASSERT_EQ(count2, 3u);
  EXPECT_NE(bytes2, bytes);
  EXPECT_EQ(bytes2[2], 3);
  EXPECT_EQ(real3, 0.5);
  EXPECT_EQ(out[3].continuous, 1);
  EXPECT_EQ(out[3].enabled, 1);
  EXPECT_EQ(out[4].six[5], 55);
  EXPECT_EQ(count5, 0u);
  // The source pointer was not null but its count was 0, so no buffer is kept. This differs from
  // empty text, which has one.
  EXPECT_EQ(bytes5, nullptr);

  // Replacing the text by a number frees the text (the sanitizer run checks the leak).
  in[0] = {};
  in[0].type = kSettingInteger;
  in[0].integer = {7, 0, 10};
  // All nine records are passed again because the count must match, although only record 0 has
  // changed.
  ASSERT_EQ(importer->SetSettings(in, 9, FALSE), S_OK);
  // Fetches the array anew. The pointers read earlier, such as `text0`, belong to the replaced
  // settings and must not be used from here on.
  ASSERT_EQ(importer->GetSettings(&out, &count), S_OK);
  EXPECT_EQ(out[0].type, kSettingInteger);
  const int32_t value0 = out[0].integer.value;
  EXPECT_EQ(value0, 7);

  ComPtr<IPluginOptions> solid;  // no settings
  ASSERT_EQ(CreateObject(0x06, IID_IPluginOptions, solid.put_void()), S_OK);
  EXPECT_EQ(solid->SetSettings(nullptr, 0, FALSE), S_OK);
}

// GetBitmap returns S_OK in every case, and a null handle is how it says there is no bitmap.
// Category 0x8000 works for class 0x1E although its flags are 0x23000, because the bit lies in the
// mask 0x3C000. Category 0x1000 lies outside that mask and still gives a bitmap for state 1, but
// not for state 2.
TEST(PluginObject, GetBitmapPicksTheWordOfTheCategory) {
  struct Case {
    uint8_t xx;
    uint32_t category;
    uint32_t state;
    bool bitmap;
  };
  const Case cases[] = {
      {0x1E, 0x8000, 0, true},  // color filter: any bit of 0x3C000 gives word 6
      {0x1E, 0x1000, 1, true},    {0x1E, 0x1000, 2, false},  // unknown state
      {0x1E, 0x100, 0, false},                               // a category the class does not have
      {0x06, 0x1000, 0, false},                              // solid color: bitmap id 0
      {0x18, 0x100, 0, true},  // rectangle tool: draw, selection; no path bitmap
      {0x18, 0x200, 0, true},     {0x18, 0x400, 0, false},  {0x05, 0x10, 0, true},  // round brush
      {0x00, 0x1, 0, false},       // import filters have bitmap id 0
      {0x13, 0x100000, 0, false},  // transitions have no bitmaps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int(c.xx) << " " << c.category << " " << c.state);
    ComPtr<IPluginOptions> plugin;
    ASSERT_EQ(CreateObject(c.xx, IID_IPluginOptions, plugin.put_void()), S_OK);
    // A dummy handle, so the cases without a bitmap pass only if the call stores null.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    EXPECT_EQ(plugin->GetBitmap(c.category, c.state, &bitmap), S_OK);
    EXPECT_EQ(bitmap != nullptr, c.bitmap);
    if (bitmap) {
      BITMAP info{};
      // GetObjectA returns 0 for a handle that is not a GDI object, so this tells a real bitmap
      // from an arbitrary non-null value.
      EXPECT_NE(GetObjectA(bitmap, sizeof(info), &info), 0);
      EXPECT_GT(info.bmWidth, 0);
      // The caller owns the handle it received; without this, each case with a bitmap would leak
      // one.
      DeleteObject(bitmap);
    }
  }
}

// Compares type strings and counterparts for import and export classes. The sign of `exportFlag`
// chooses the interface: -1 means import, while 0 and 2 are values an export class reports.
// Counterparts link the two directions, as with 0x00 naming 0x0A and 0x0A naming 0x00.
TEST(PluginObject, FileFilterDescriptorOperations) {
  struct Case {
    uint8_t xx;
    const char* description;
    const char* extension;
    int32_t exportFlag;  // -1 for import filters
    int counterpart;     // -1: none
  };
  const Case cases[] = {
      {0x00, "Bitmap Files", "bmp", -1, 0x0A}, {0x12, "Photoshop File", "psd", -1, -1},
      {0x38, "Kelvane File", "kvd", -1, 0x39}, {0x0A, "Windows Bitmap File", "bmp", 2, 0x00},
      {0x0B, "AVI File", "avi", 0, 0x03},      {0x33, "PNG File", "png", 2, 0x32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // Declared outside the branches because each branch has its own filter type, while the check
    // of the counterpart is shared after them.
    CLSID counterpart{};
    HRESULT counterpartResult;
    if (c.exportFlag < 0) {
      ComPtr<IBitmapImportFilter> filter;
      ASSERT_EQ(CreateObject(c.xx, IID_IBitmapImportFilter, filter.put_void()), S_OK);
      ImportTypeStrings strings{};
      ASSERT_EQ(filter->GetTypeStrings(&strings), S_OK);
      EXPECT_EQ(Narrow(strings.description), c.description);
      EXPECT_EQ(Narrow(strings.extension), c.extension);
      counterpartResult = filter->GetCounterpart(&counterpart);
      LayerInfo layer;
      // The pattern shows which fields GetLayerInfo really writes, including the zero ones.
      std::memset(&layer, 0xBD, sizeof(layer));
      if (c.xx != 0x38) {
        // The call reports E_NOTIMPL and must nevertheless fill the record with defaults, so a
        // caller that ignores the result finds defined values.
        EXPECT_EQ(filter->GetLayerInfo(0, &layer), E_NOTIMPL);
        EXPECT_EQ(layer.name[0], 0);
        EXPECT_EQ(layer.value80, 1);
        EXPECT_EQ(layer.value84, 10);
        EXPECT_EQ(layer.value88, -1);
        EXPECT_EQ(layer.value100, 0);
      }
    } else {
      ComPtr<IBitmapExportFilter> filter;
      ASSERT_EQ(CreateObject(c.xx, IID_IBitmapExportFilter, filter.put_void()), S_OK);
      ExportTypeStrings strings{};
      ASSERT_EQ(filter->GetTypeStrings(&strings), S_OK);
      EXPECT_EQ(Narrow(strings.description), c.description);
      EXPECT_EQ(Narrow(strings.extension), c.extension);
      EXPECT_EQ(strings.exportFlag, c.exportFlag);
      counterpartResult = filter->GetCounterpart(&counterpart);
      EXPECT_EQ(filter->ApplySettings(nullptr, 3, FALSE), E_FAIL);
    }
    // A class without a counterpart must fail with E_FAIL, and the CLSID is then not examined.
    // Class 0x12 is the case here.
    if (c.counterpart < 0) {
      EXPECT_EQ(counterpartResult, E_FAIL);
    } else {
      EXPECT_EQ(counterpartResult, S_OK);
      EXPECT_TRUE(counterpart == PluginClsid(static_cast<uint8_t>(c.counterpart)));
    }
  }
}

}  // namespace
}  // namespace kelv::test
