// kelvane inspect and convert on layered PSD files as a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "support/psd_builder.h"
#include "support/run_command.h"

namespace kelv::test {
namespace {

// SetUp writes one PSD file of three layers, and each test runs kelvane on it and checks the
// printed text. The layers differ in place, opacity and visibility, and the third is stored with a
// compression the reader does not take. That one file therefore serves both the ordinary listing
// and conversion and the handling of a layer that cannot be read.
class PsdCommands : public testing::Test {
 protected:
  void SetUp() override {
    PsdSpec spec;
    spec.width = 4;
    spec.height = 2;
    const char* names[] = {"back", "front", "broken"};
    for (int k = 0; k < 3; ++k) {
      PsdLayerSpec l;
      // The third layer starts at row 0 again: with top 2 and bottom 2 it would have no rows.
      l.top = k == 2 ? 0 : k;
      // Left edges of 0, -1 and -2 with right at 4 make widths of 4, 5 and 6, so layers reach
      // outside the canvas.
      l.left = -k;
      l.bottom = 2;
      l.right = 4;
      l.name = names[k];
      l.opacity = static_cast<uint8_t>(100 + k);
      // Bit 0x02 marks the layer hidden, as the listing of layer 1 shows.
      l.flags = k == 1 ? 0x02 : 0;
      const uint32_t rows = static_cast<uint32_t>(l.bottom - l.top);
      const uint32_t columns = static_cast<uint32_t>(l.right - l.left);
      for (int16_t id = 0; id < 3; ++id) {
        l.channels.push_back(
            PsdChannelSpec{id, static_cast<uint16_t>(k == 2 ? 2 : 0),
                           SolidPlane(rows, columns, static_cast<uint16_t>(50 * (k + 1))), 0});
      }
      spec.layers.push_back(l);
    }
    std::vector<uint8_t> bytes = BuildPsd(spec);
    path_ = dir_.file("layers.psd");
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    // A fatal failure in SetUp keeps the test body from running without its file.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  CommandResult Run(const std::vector<std::string>& args) {
    return RunCommand(KELV_KELVANE_PATH, args, {"KELVANE_REGISTRY=" + dir_.file("registry.db")});
  }
  TempDir dir_;
  std::string path_;
};

TEST_F(PsdCommands, InspectListsTheLayerRecords) {
  CommandResult r = Run({"inspect", path_});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"Layers:             3\n", "  0: \"back\" 1 10 -1 0 0 0 0\n",
        "  0: (0, 0)-(4, 2) 4 x 2, opacity 100, visible, \"back\"\n",
        "  1: (-1, 1)-(4, 2) 5 x 1, opacity 101, hidden, \"front\"\n",
        "  2: (-2, 0)-(4, 2) 6 x 2, opacity 102, visible, \"broken\" (not read: channel 0 uses "
        "compression 2 (ZIP), which is not read)\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
}

TEST_F(PsdCommands, ConvertKeepsEveryLayerOrOne) {
  CommandResult all = Run({"convert", path_, dir_.file("out.kvd")});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("3 layers"), std::string::npos) << all.out;
  // Layers count from 0, so 1 is "front". The space after "1 layer" in the expected text keeps "1
  // layers" from matching.
  CommandResult one = Run({"convert", path_, dir_.file("one.png"), "--layer", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("1 layer "), std::string::npos) << one.out;
  // The last layer is 2, so 3 is the first number beyond the file.
  CommandResult beyond = Run({"convert", path_, dir_.file("x.png"), "--layer", "3"});
  EXPECT_NE(beyond.status, 0);
  EXPECT_NE(beyond.err.find("--layer 3: the file has 3 layers"), std::string::npos) << beyond.err;
  CommandResult bad = Run({"convert", path_, dir_.file("x.png"), "--layer", "x"});
  EXPECT_NE(bad.status, 0);
}

TEST_F(PsdCommands, UnreadableLayersAreNotedNotFatal) {
  CommandResult r = Run({"convert", path_, dir_.file("out.kvd")});
  // The unreadable layer keeps its place as a transparent one, so the conversion succeeds and only
  // a note tells of the loss.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("note: layer records: layer 2 (\"broken\"): channel 0 uses compression 2 "
                       "(ZIP), which is not read; the layer is delivered transparent"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace kelv::test
