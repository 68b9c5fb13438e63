// Inputs the fuzz harnesses once found a fault with, kept under tests/fuzz/<harness>/ and
// named after what they broke: each goes through its importer (or the RTF reader) again
// the way the harness drives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/import_fuzz.h"
#include "server/class_list.h"
#include "ui/rtf_reader.h"

namespace kelv::test {
namespace {

struct Harness {
  const char* folder;
  fuzz::CreateFunction create;
  int32_t maxFrames;  // as the harness reads them
};

const Harness kHarnesses[] = {
    {"bmp_import_fuzzer", &CreateBMPImport, 1},  {"gif_import_fuzzer", &CreateGIFImport, 16},
    {"jpeg_import_fuzzer", &CreateJPGImport, 1}, {"kvd_import_fuzzer", &CreateKVDImport, 1},
    {"png_import_fuzzer", &CreatePNGImport, 1},  {"psd_import_fuzzer", &CreatePSDImport, 1},
};

std::vector<std::vector<uint8_t>> KeptInputs(const char* harness) {
  const std::filesystem::path folder =
      std::filesystem::path(KELV_SOURCE_DIR) / "tests" / "fuzz" / harness;
  std::vector<std::vector<uint8_t>> inputs;
  if (!std::filesystem::is_directory(folder)) return inputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return inputs;
}

TEST(FuzzRegressions, KeptInputsGoThroughTheirImporters) {
  size_t replayed = 0;
  for (const Harness& h : kHarnesses) {
    SCOPED_TRACE(h.folder);
    for (const std::vector<uint8_t>& bytes : KeptInputs(h.folder)) {
      EXPECT_EQ(fuzz::RunImporter(h.create, bytes.data(), bytes.size(), h.maxFrames), 0);
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0u);
}

TEST(FuzzRegressions, KeptRtfInputsParseToAStatus) {
  for (const std::vector<uint8_t>& bytes : KeptInputs("rtf_reader_fuzzer")) {
    RtfReader reader;
    reader.OpenText(bytes.data(), bytes.size());
    const int32_t status = reader.Parse();
    EXPECT_TRUE(status == 0 || status == kRtfFailed) << status;
  }
}

}  // namespace
}  // namespace kelv::test
