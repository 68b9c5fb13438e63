// Inputs the fuzz harnesses once found a fault with, kept under tests/fuzz/<harness>/ and
// named after what they broke: each goes through its importer again the way the harness
// drives it (open, describe, read the frames).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/import_fuzz.h"
#include "server/class_list.h"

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

TEST(FuzzRegressions, KeptInputsGoThroughTheirImporters) {
  const std::filesystem::path root = std::filesystem::path(KELV_SOURCE_DIR) / "tests" / "fuzz";
  size_t replayed = 0;
  for (const Harness& h : kHarnesses) {
    const std::filesystem::path folder = root / h.folder;
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(fuzz::RunImporter(h.create, bytes.data(), bytes.size(), h.maxFrames), 0);
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0u);
}

}  // namespace
}  // namespace kelv::test
