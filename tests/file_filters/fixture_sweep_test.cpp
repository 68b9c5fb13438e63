// Every file of the BMP, PNG, JPEG and GIF fixture folders through every one of the four
// importers: each file decodes or is refused with a failure status, never with a crash
// or a write outside the buffers. Files the formats' own suites call good must decode.
#include <algorithm>
#include <filesystem>

#include "tests/file_filters/filter_host.h"

namespace kelv::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = "../shared/fixtures";

std::vector<fs::path> FilesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
       it.increment(error)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Whether the BMP importer is meant to read a file: an information header of 40 bytes
// or more (or an older one of 12, or 16 to 39), one plane, compression 0 to 2 and a bit
// count of the table.
bool BmpReadable(const fs::path& path) {
  std::vector<uint8_t> b = ReadBytes(path.string());
  if (b.size() < 26) return false;
  const uint32_t size = Le32(b, 14);
  const bool core = size == 12;
  if (!core && (b.size() < 30 || size < 16)) return false;
  const uint16_t planes = core ? Le16(b, 22) : Le16(b, 26);
  const uint16_t bits = core ? Le16(b, 24) : Le16(b, 28);
  const uint32_t compression = core || size < 20 || b.size() < 34 ? 0 : Le32(b, 30);
  if (planes != 1 || compression > 2) return false;
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

enum class Expect { kAny, kDecodes, kFails };

Expect Expected(uint8_t importer, const fs::path& path) {
  const std::string p = path.generic_string();
  const std::string name = path.filename().string();
  auto within = [&](const char* folder) { return p.find(folder) != std::string::npos; };
  if (importer == kBmpImport) {
    if (within("/bmpsuite/g/") || within("/bmptestsuite/valid/")) {
      return BmpReadable(path) ? Expect::kDecodes : Expect::kFails;
    }
    if (path.extension() != ".bmp" && !within("/bmptestsuite/")) return Expect::kFails;
    return Expect::kAny;
  }
  if (importer == kGifImport) {
    // Only GIF files carry the signature; the suite's files all parse but the few it
    // names for it (no image, a cut table).
    return path.extension() == ".gif" ? Expect::kAny : Expect::kFails;
  }
  if (importer == kPngImport) {
    if (within("/pngsuite/png/")) return name[0] == 'x' ? Expect::kFails : Expect::kDecodes;
    if (path.extension() == ".bmp") return Expect::kFails;
    return Expect::kAny;  // some files named .jpg hold PNG data
  }
  if (name == "testorig.jpg" || name == "testimgint.jpg" ||
      (name.rfind("grayscale_", 0) == 0 && path.extension() == ".jpg")) {
    return Expect::kDecodes;
  }
  if (name == "monkey12.jpg") return Expect::kFails;  // 12-bit samples
  if (path.extension() == ".bmp" || path.extension() == ".png") return Expect::kFails;
  return Expect::kAny;
}

struct SweepCase {
  const char* name;
  uint8_t importer;
  const char* folder;
};

class FixtureSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(FixtureSweep, DecodesOrRefusesCleanly) {
  const SweepCase& c = GetParam();
  const fs::path folder = kFixtures / c.folder;
  if (!fs::exists(folder)) GTEST_SKIP() << folder << " is not there";
  int decoded = 0;
  int refused = 0;
  for (const fs::path& file : FilesUnder(folder)) {
    Imported in = Import(c.importer, file.string());
    const bool ok = in.open == S_OK && in.info == S_OK && in.read == S_OK;
    EXPECT_TRUE(in.guardIntact) << file;
    // A failure is a failure status, never a success code of another kind.
    for (HRESULT hr : {in.open, in.info, in.read}) {
      EXPECT_TRUE(hr == S_OK || FAILED(hr)) << file << " gave " << hr;
    }
    const bool tooLarge = in.info == S_OK && in.pixels.empty();
    switch (Expected(c.importer, file)) {
      case Expect::kDecodes:
        EXPECT_TRUE(ok) << file << ": open " << in.open << ", info " << in.info << ", read "
                        << in.read;
        break;
      case Expect::kFails:
        EXPECT_FALSE(ok && !tooLarge) << file << " should be refused";
        break;
      case Expect::kAny:
        break;
    }
    (ok ? decoded : refused)++;
  }
  RecordProperty("decoded", decoded);
  RecordProperty("refused", refused);
  EXPECT_GT(decoded + refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureSweep,
                         testing::Values(SweepCase{"bmp_files_as_bmp", kBmpImport, "bmp"},
                                         SweepCase{"png_files_as_bmp", kBmpImport, "png"},
                                         SweepCase{"jpeg_files_as_bmp", kBmpImport, "jpeg"},
                                         SweepCase{"png_files_as_png", kPngImport, "png"},
                                         SweepCase{"bmp_files_as_png", kPngImport, "bmp"},
                                         SweepCase{"jpeg_files_as_png", kPngImport, "jpeg"},
                                         SweepCase{"jpeg_files_as_jpeg", kJpgImport, "jpeg"},
                                         SweepCase{"bmp_files_as_jpeg", kJpgImport, "bmp"},
                                         SweepCase{"png_files_as_jpeg", kJpgImport, "png"},
                                         SweepCase{"gif_files_as_gif", kGifImport, "gif"},
                                         SweepCase{"bmp_files_as_gif", kGifImport, "bmp"},
                                         SweepCase{"png_files_as_gif", kGifImport, "png"},
                                         SweepCase{"jpeg_files_as_gif", kGifImport, "jpeg"},
                                         SweepCase{"gif_files_as_bmp", kBmpImport, "gif"},
                                         SweepCase{"gif_files_as_png", kPngImport, "gif"},
                                         SweepCase{"gif_files_as_jpeg", kJpgImport, "gif"}),
                         [](const testing::TestParamInfo<SweepCase>& info) {
                           return std::string(info.param.name);
                         });

// A folder named like a picture is refused by every importer.
TEST(FixtureSweepExtra, FolderNamedLikeAPicture) {
  TempDir dir;
  const std::string folder = dir.file("directory.bmp");
  fs::create_directories(folder);
  for (uint8_t importer : {kBmpImport, kPngImport, kJpgImport, kKvdImport}) {
    Imported in = Import(importer, folder);
    EXPECT_FALSE(in.open == S_OK && in.info == S_OK && in.read == S_OK) << int(importer);
  }
}

}  // namespace
}  // namespace kelv::test
