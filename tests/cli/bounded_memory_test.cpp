// Small hostile files must not make a command allocate much beyond the picture they
// describe: each is inspected in a child process and its peak memory compared with that of
// a plain file of the same picture.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace kelv::test {
namespace {

constexpr long kAllowedExtraKb = 64 * 1024;

// Peaks are measured as the process's largest resident size; under AddressSanitizer freed
// blocks stay in its quarantine and every allocation has its shadow, so the comparison
// means something only in an ordinary build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeaksComparable = false;
#else
constexpr bool kPeaksComparable = true;
#endif

void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

std::string Chunk(const char* type, const std::string& data) {
  std::string out;
  Put32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, static_cast<uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  return out;
}

std::string Deflate(const std::string& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), 9);
  out.resize(size);
  return out;
}

// A 16 x 16 RGBA picture with extra chunks before and after its pixels.
std::string Png(const std::string& before, const std::string& after) {
  std::string header;
  Put32(header, 16);
  Put32(header, 16);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  std::string rows;
  for (int y = 0; y < 16; ++y) rows += '\0' + std::string(64, '\x80');
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + before +
         Chunk("IDAT", Deflate(rows)) + after + Chunk("IEND", "");
}

// Compressed text that inflates to almost the largest chunk a reader might accept.
std::string TextBomb(const char* type, int count) {
  const std::string inflated = Deflate(std::string(7900000, 'A'));
  std::string chunks;
  for (int i = 0; i < count; ++i) {
    std::string body = std::string("Comment\0", 8);
    if (std::string(type) == "iTXt")
      body += std::string("\x01\x00\x00\x00", 4);  // compressed
    else
      body += '\0';
    chunks += Chunk(type, body + inflated);
  }
  return chunks;
}

// An ICC profile whose header claims a size near the largest chunk, all zeros.
std::string ProfileBomb() {
  std::string profile;
  Put32(profile, 7900000);
  profile += std::string(7900000 - 4, '\0');
  return Chunk("iCCP", std::string("icc\0\0", 5) + Deflate(profile));
}

// A flat side x side colour picture as a JPEG with full-resolution chroma; progressive
// files keep every coefficient while decoding, twice the picture's bytes.
std::string Jpeg(int side, bool progressive) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &bytes, &size);
  c.image_width = static_cast<JDIMENSION>(side);
  c.image_height = static_cast<JDIMENSION>(side);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 30, TRUE);
  c.optimize_coding = TRUE;
  for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(side) * 3);
  for (size_t x = 0; x < row.size(); x += 3) row[x] = 0x33, row[x + 1] = 0x66, row[x + 2] = 0x99;
  JSAMPROW rows[1] = {row.data()};
  while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, rows, 1);
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<const char*>(bytes), size);
  jpeg_destroy_compress(&c);
  std::free(bytes);
  return out;
}

// What a measured command must do for its peak to count.
enum class Outcome { kSucceeds, kEnds };  // exit status 0, or any exit but a signal

// The peak resident size (KB) of `kelvane ARGS...` alone, or -1 when it did not end as
// asked: started from a small interpreter, so that this process's own size does not count.
long OwnPeakKb(const std::vector<std::string>& args, const std::string& registry,
               Outcome outcome = Outcome::kSucceeds) {
  std::vector<std::string> all{"python3", "-c",
                               "import resource, subprocess, sys\n"
                               "code = subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL,\n"
                               "                      stderr=subprocess.DEVNULL).returncode\n"
                               "peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss\n"
                               "ok = code == 0 if sys.argv[1] == 'succeeds' else code >= 0\n"
                               "print(peak if ok else -1)\n",
                               outcome == Outcome::kSucceeds ? "succeeds" : "ends",
                               KELV_KELVANE_PATH};
  all.insert(all.end(), args.begin(), args.end());
  const CommandResult result = RunCommand("/usr/bin/env", all, {"KELVANE_REGISTRY=" + registry});
  if (result.status != 0) return -1;
  return std::strtol(result.out.c_str(), nullptr, 10);
}

// The peak of `kelvane inspect path`, whether it reads the file or refuses it.
long InspectPeakKb(const std::string& path, const std::string& registry) {
  return OwnPeakKb({"inspect", path}, registry, Outcome::kEnds);
}

TEST(BoundedMemory, SmallHostileFilesStayNearThePictureTheyDescribe) {
  if (!kPeaksComparable) GTEST_SKIP() << "peak memory is measured in ordinary builds";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"zTXt-before-and-after-pixels", Png(TextBomb("zTXt", 50), TextBomb("zTXt", 50))},
      {"iTXt", Png(TextBomb("iTXt", 100), "")},
      {"iCCP", Png(ProfileBomb(), "")},
  };
  TempDir dir;
  const std::string registry = dir.file("registry.db");
  const std::string plain = dir.file("plain.png");
  std::ofstream(plain, std::ios::binary) << Png("", "");
  const long baseline = InspectPeakKb(plain, registry);
  ASSERT_GT(baseline, 0);
  for (const Case& c : cases) {
    ASSERT_LT(c.bytes.size(), 1u << 20) << c.name;
    const std::string path = dir.file(std::string(c.name) + ".png");
    std::ofstream(path, std::ios::binary) << c.bytes;
    const long peak = InspectPeakKb(path, registry);
    ASSERT_GT(peak, 0) << c.name;
    EXPECT_LT(peak - baseline, kAllowedExtraKb)
        << c.name << ": " << peak << " KB against " << baseline << " KB";
  }
}

// The same large picture, progressive or not, in under 1 MB: the progressive one may not
// make the decoder keep much more than the other.
TEST(BoundedMemory, SmallProgressiveJpegStaysNearTheSamePictureBaseline) {
  if (!kPeaksComparable) GTEST_SKIP() << "peak memory is measured in ordinary builds";
  TempDir dir;
  const std::string registry = dir.file("registry.db");
  long peaks[2] = {0, 0};
  for (bool progressive : {false, true}) {
    const std::string bytes = Jpeg(6000, progressive);
    ASSERT_LT(bytes.size(), 1u << 20);
    const std::string path = dir.file(progressive ? "progressive.jpg" : "baseline.jpg");
    std::ofstream(path, std::ios::binary) << bytes;
    peaks[progressive] = InspectPeakKb(path, registry);
    ASSERT_GT(peaks[progressive], 0);
  }
  EXPECT_LT(peaks[1] - peaks[0], kAllowedExtraKb) << peaks[1] << " KB against " << peaks[0];
}

// Applying a filter whose reads stay within its region and a margin keeps the one 16-bit
// picture (8 bytes a pixel) that reading and writing the file keep anyway, and works
// through it in bands: its peak is that of converting the file, never a second picture
// (which would add 8 bytes a pixel).
TEST(BoundedMemory, ApplyOfBoundedFiltersPeaksAsAConversionDoes) {
  if (!kPeaksComparable) GTEST_SKIP() << "peak memory is measured in ordinary builds";
  TempDir dir;
  const std::string registry = dir.file("registry.db");
  constexpr int kSide = 3072;
  const std::string in = dir.file("in.jpg");
  std::ofstream(in, std::ios::binary) << Jpeg(kSide, false);
  // The first command registers the module, which has a peak of its own.
  ASSERT_GT(OwnPeakKb({"convert", in, dir.file("first.bmp")}, registry), 0);
  const long conversion = OwnPeakKb({"convert", in, dir.file("converted.bmp")}, registry);
  ASSERT_GT(conversion, 0);
  const std::vector<std::string> filters[] = {
      {"BMPDrawCF", "--color", "00000000"},
      {"BMPGaussianBlurCF", "--set", "0=48"},
      {"BMPSharpenCF"},
  };
  for (const std::vector<std::string>& filter : filters) {
    for (const char* threads : {"1", "4"}) {
      std::vector<std::string> args{"apply"};
      args.insert(args.end(), filter.begin(), filter.end());
      for (const std::string& more :
           {std::string("--threads"), std::string(threads), in, dir.file("applied.bmp")}) {
        args.push_back(more);
      }
      const long peak = OwnPeakKb(args, registry);
      ASSERT_GT(peak, 0) << filter[0];
      const double extra = double(peak - conversion) * 1024.0 / (double(kSide) * kSide);
      EXPECT_LT(extra, 1.0) << filter[0] << " on " << threads << " threads: " << peak
                            << " KB against " << conversion << " KB for the conversion";
    }
  }
}

}  // namespace
}  // namespace kelv::test
