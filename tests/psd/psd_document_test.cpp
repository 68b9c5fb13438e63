// The structure of layered picture files made in memory: header checks, layer records,
// names, masks, channel positions and what the reader says about damaged parts.
#include "fileformats/psd/psd_document.h"

#include <gtest/gtest.h>

#include "support/psd_builder.h"

namespace kelv::psd {
namespace {

using test::BuildPsd;
using test::PsdChannelSpec;
using test::PsdLayerSpec;
using test::PsdSpec;
using test::SolidPlane;

// Builds picture files in memory with BuildPsd, parses them through Read and compares the
// resulting Document with the PsdSpec it came from. A bad header is expected to fail with a
// status, while damage after the header still gives kOk and is described in the document's notes.
// Most tests start from a sound spec and change one thing, so a failure points at that change. No
// pixels are decoded here: channels are checked by position, length and presence.
Status Read(const std::vector<uint8_t>& bytes, Document& out) {
  MemorySource source(bytes.data(), bytes.size());
  return ReadDocument(source, out);
}

PsdLayerSpec RgbLayer(int32_t top, int32_t left, int32_t bottom, int32_t right,
                      const std::string& name) {
  PsdLayerSpec l;
  l.top = top;
  l.left = left;
  l.bottom = bottom;
  l.right = right;
  l.name = name;
  // The edges are compared before they are subtracted, so an inverted rectangle gives a plane
  // without rows instead of a negative difference turned into a huge unsigned count.
  const uint32_t rows = bottom > top ? static_cast<uint32_t>(bottom - top) : 0;
  const uint32_t columns = right > left ? static_cast<uint32_t>(right - left) : 0;
  // Four channels are added in file order: transparency (-1), then red, green and blue (0 to 2).
  // Channel index and id therefore differ by one, which matters to tests that damage a channel by
  // index.
  for (int16_t id : {int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{2}}) {
    l.channels.push_back(PsdChannelSpec{id, 0, SolidPlane(rows, columns, 200), 0});
  }
  return l;
}

TEST(PsdHeader, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    PsdSpec spec;
    size_t cut;  // bytes kept (0: all)
    Status expected;
  };
  PsdSpec good;
  good.width = 4;
  good.height = 3;
  // Works on a copy, so each case differs from the good header by its own change alone.
  auto with = [&](auto change) {
    PsdSpec s = good;
    change(s);
    return s;
  };
  // Cases sit on both sides of the limits: 30000 is accepted as a size and 30001 refused, 56
  // channels pass and 57 do not. A file cut to 26 bytes is still kOk, because the header is
  // complete and the sections after it may be absent.
  const std::vector<Case> cases = {
      {"good", good, 0, Status::kOk},
      {"shorter than the header", good, 25, Status::kReadError},
      {"large-document version", with([](PsdSpec& s) { s.version = 2; }), 0,
       Status::kUnsupportedVersion},
      {"width 0", with([](PsdSpec& s) { s.width = 0; }), 0, Status::kBadSize},
      {"height 30001", with([](PsdSpec& s) { s.height = 30001; }), 0, Status::kBadSize},
      {"width 30000", with([](PsdSpec& s) { s.width = 30000; }), 0, Status::kOk},
      {"no channels", with([](PsdSpec& s) { s.channels = 0; }), 0, Status::kBadChannels},
      {"57 channels", with([](PsdSpec& s) { s.channels = 57; }), 0, Status::kBadChannels},
      {"56 channels", with([](PsdSpec& s) { s.channels = 56; }), 0, Status::kOk},
      {"header only", good, 26, Status::kOk},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = BuildPsd(c.spec);
    if (c.cut) bytes.resize(c.cut);
    Document d;
    EXPECT_EQ(Read(bytes, d), c.expected) << c.name;
  }
  std::vector<uint8_t> other = BuildPsd(good);
  // Spoils the last of the four signature bytes, leaving the rest of the header valid, so the
  // refusal can come from the signature alone.
  other[3] = 'T';
  Document d;
  EXPECT_EQ(Read(other, d), Status::kNotPsd);
}

TEST(PsdLayers, RecordsGiveRectanglesNamesFlagsAndChannelPositions) {
  PsdSpec spec;
  spec.width = 8;
  spec.height = 6;
  spec.layers.push_back(RgbLayer(1, 2, 4, 6, "first"));
  // This rectangle reaches beyond the 8 by 6 canvas on all four sides; the record must keep it as
  // stored, without clipping.
  spec.layers.push_back(RgbLayer(-3, -2, 9, 12, "second"));
  spec.layers[1].opacity = 128;
  // Bit 0x02 marks the layer as hidden, hence Visible() is false below.
  spec.layers[1].flags = 0x02;
  spec.layers[1].unicodeName = u"zw\u00f6lf";
  spec.layers[1].hasMask = true;
  spec.layers[1].maskTop = 0;
  spec.layers[1].maskLeft = 1;
  spec.layers[1].maskBottom = 2;
  spec.layers[1].maskRight = 3;
  const std::vector<uint8_t> bytes = BuildPsd(spec);
  Document d;
  ASSERT_EQ(Read(bytes, d), Status::kOk);
  ASSERT_EQ(d.layers.size(), 2u);
  // notes[0] is evaluated only when the expectation fails, and then the list has an entry.
  EXPECT_TRUE(d.notes.empty()) << d.notes[0];
  const Layer& a = d.layers[0];
  EXPECT_EQ(a.rect.Rows(), 3u);
  EXPECT_EQ(a.rect.Columns(), 4u);
  EXPECT_EQ(a.name, "first");
  EXPECT_EQ(a.DisplayName(), u"first");
  EXPECT_TRUE(a.Visible());
  EXPECT_FALSE(a.hasMask);
  const Layer& b = d.layers[1];
  EXPECT_EQ(b.rect.top, -3);
  EXPECT_EQ(b.rect.left, -2);
  EXPECT_EQ(b.opacity, 128);
  EXPECT_FALSE(b.Visible());
  EXPECT_EQ(b.DisplayName(), u"zw\u00f6lf");
  EXPECT_TRUE(b.hasMask);
  EXPECT_EQ(b.mask.right, 3);
  // Channels follow one another by their stated lengths, the first right after the records.
  EXPECT_EQ(a.channels[1].offset, a.channels[0].offset + a.channels[0].length);
  // The second layer's data begins where the fourth and last channel of the first layer ends.
  EXPECT_EQ(b.channels[0].offset, a.channels[3].offset + a.channels[3].length);
  EXPECT_EQ(b.channels[3].offset + b.channels[3].length + 2, d.mergedOffset + 2);
  for (const Layer& l : d.layers) {
    for (const Channel& c : l.channels) EXPECT_TRUE(c.present);
  }
}

TEST(PsdLayers, NegativeCountReadsTheSameLayers) {
  PsdSpec spec;
  spec.layers.push_back(RgbLayer(0, 0, 1, 1, "a"));
  spec.layers.push_back(RgbLayer(0, 0, 1, 1, "b"));
  // The format allows a negative layer count, whose absolute value is the number of layers, so the
  // result must match the positive form.
  spec.negativeCount = true;
  Document d;
  ASSERT_EQ(Read(BuildPsd(spec), d), Status::kOk);
  ASSERT_EQ(d.layers.size(), 2u);
  EXPECT_EQ(d.layers[1].name, "b");
}

TEST(PsdLayers, InvertedRectanglesAreEmpty) {
  // The order is top, left, bottom, right: bottom 2 lies above top 5, so there are no rows even
  // though there are four columns.
  Rect r{5, 5, 2, 9};
  EXPECT_EQ(r.Rows(), 0u);
  EXPECT_TRUE(r.Empty());
  Rect wide{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  // The height is 4294967295, which does not fit a signed 32-bit difference but is exactly
  // UINT32_MAX.
  EXPECT_EQ(wide.Rows(), UINT32_MAX);
}

TEST(PsdLayers, DamagedSectionsAreCutAndSaid) {
  struct Case {
    const char* name;
    PsdSpec spec;
    size_t layers;
    const char* note;  // part of the first note; empty: no note
  };
  PsdSpec two;
  two.layers.push_back(RgbLayer(0, 0, 1, 1, "a"));
  two.layers.push_back(RgbLayer(0, 0, 1, 1, "b"));
  auto with = [&](auto change) {
    PsdSpec s = two;
    change(s);
    return s;
  };
  // Layers in notes are counted from zero, so with two real records the first missing one is
  // "layer 2". Channels are named by id: index 3 carries id 2, hence "channel 2" in the last case.
  const std::vector<Case> cases = {
      {"count beyond the records", with([](PsdSpec& s) { s.countOverride = 30000; }), 2, "layer 2"},
      {"ZIP channel", with([](PsdSpec& s) { s.layers[0].channels[1].compression = 2; }), 2,
       "compression 2 (ZIP)"},
      {"unknown compression", with([](PsdSpec& s) { s.layers[1].channels[0].compression = 9; }), 2,
       "compression 9,"},
      {"channel longer than the file",
       with([](PsdSpec& s) { s.layers[1].channels[3].lengthDelta = 1000000; }), 2,
       "channel 2 is not in the file"},
  };
  for (const Case& c : cases) {
    Document d;
    ASSERT_EQ(Read(BuildPsd(c.spec), d), Status::kOk) << c.name;
    EXPECT_EQ(d.layers.size(), c.layers) << c.name;
    // Must stop the test when there is no note, because the next line reads notes[0].
    ASSERT_FALSE(d.notes.empty()) << c.name;
    EXPECT_NE(d.notes[0].find(c.note), std::string::npos) << c.name << ": " << d.notes[0];
  }
  // The layer after a damaged one keeps its own data.
  Document d;
  // Index 1 is the ZIP case, which damages layer 0; reordering the table would change what is
  // tested here.
  ASSERT_EQ(Read(BuildPsd(cases[1].spec), d), Status::kOk);
  EXPECT_FALSE(d.layers[0].unreadable.empty());
  EXPECT_TRUE(d.layers[1].unreadable.empty());
}

TEST(PsdLayers, TruncatedFilesNeverFailTheStructure) {
  PsdSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.layers.push_back(RgbLayer(0, 0, 2, 3, "layer"));
  // Three planes of 2 rows by 3 columns are made as one plane of 9 columns, 18 bytes in all.
  spec.merged = SolidPlane(2, 3 * 3, 9);
  const std::vector<uint8_t> bytes = BuildPsd(spec);
  // Starts at the end of the 26-byte header, since a shorter file is refused outright, and tries
  // each length below the full one.
  for (size_t cut = 26; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    Document d;
    EXPECT_EQ(Read(part, d), Status::kOk) << cut;
    for (const Layer& l : d.layers) {
      for (const Channel& c : l.channels) {
        if (c.present) {
          // A cut may make a channel absent, but one marked present must end within the bytes
          // kept.
          EXPECT_LE(c.offset + c.length, cut) << cut;
        }
      }
    }
  }
}

TEST(PsdPalette, NeedsAllThreePlanes) {
  PsdSpec spec;
  spec.mode = kModeIndexed;
  spec.channels = 1;
  // One byte short of three planes of 256: the document itself still reads, and the palette is
  // what fails.
  spec.colorModeData.assign(767, 1);
  Document d;
  std::vector<uint8_t> bytes = BuildPsd(spec);
  ASSERT_EQ(Read(bytes, d), Status::kOk);
  MemorySource source(bytes.data(), bytes.size());
  uint8_t planes[kPaletteBytes];
  EXPECT_FALSE(ReadPalette(source, d, planes));
  spec.colorModeData.assign(768, 1);
  // Offset 256 is the first byte of the second plane, so finding 2 there shows that the planes
  // come back in stored order.
  spec.colorModeData[256] = 2;
  bytes = BuildPsd(spec);
  // bytes has been assigned a new file, so a new source is made over its current data and size.
  MemorySource full(bytes.data(), bytes.size());
  ASSERT_EQ(ReadDocument(full, d), Status::kOk);
  ASSERT_TRUE(ReadPalette(full, d, planes));
  EXPECT_EQ(planes[256], 2);
}

}  // namespace
}  // namespace kelv::psd
