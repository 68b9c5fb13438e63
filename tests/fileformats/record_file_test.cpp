// RecordFile: the file header, the records and their directory, the compression hooks,
// and refusal of damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fileformats/kvd/record_file.h"
#include "fileformats/kvd/zlib_hooks.h"
#include "support/guarded_buffer.h"

namespace kelv {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch directory named after the process id, so test processes running side
// by side do not share files. Tests in one process reuse the same path, because TearDown removes
// the directory with all that a test left in it.
class RecordFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kelv_recordfile_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / "file.rec").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<uint8_t> Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Truncation matters here: without it a shorter image, such as the cut file below, would keep
  // the tail of the file it replaces.
  void Store(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
  std::string path_;
};

// Reads little-endian whatever the host's byte order. The top byte is widened to unsigned first,
// since shifting a promoted int of 0x80 or more by 24 would reach the sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint64_t U64(const std::vector<uint8_t>& b, size_t at) {
  return U32(b, at) | (uint64_t{U32(b, at + 4)} << 32);
}

// Pins the 64-byte header: records length at 32, record start at 40, entry count at 48 and
// directory offset at 56. With no records, both offsets point just past the header and the length
// is 0.
TEST_F(RecordFileTest, EmptyFileHasHeaderOnly) {
  RecordFile file;
  ASSERT_EQ(file.Create(path_.c_str()), kStatusOk);
  EXPECT_EQ(file.mode(), RecordFile::kWriting);
  ASSERT_EQ(file.Finish(), kStatusOk);
  EXPECT_EQ(file.mode(), RecordFile::kClosed);
  std::vector<uint8_t> b = Bytes();
  ASSERT_EQ(b.size(), 64u);
  const uint8_t signature[8] = {0, 0, 'T', 'A', 'L', 'I', 'X', 0};
  EXPECT_EQ(std::memcmp(b.data(), signature, 8), 0);
  EXPECT_EQ(U32(b, 8), 1u);
  EXPECT_EQ(U64(b, 32), 0u);
  EXPECT_EQ(U64(b, 40), 64u);
  EXPECT_EQ(U64(b, 48), 0u);
  EXPECT_EQ(U64(b, 56), 64u);
}

// Writes four records that cover the raw, compressed, short and empty cases, then checks the
// bytes. A record header is 24 bytes: payload size at +0, type at +8, compression flag at +14 and
// stored size at +16, which is 0 for the raw record checked here.
TEST_F(RecordFileTest, RecordsAndDirectoryLayout) {
  RecordFile file(&ZlibRecordHooks());
  ASSERT_EQ(file.Create(path_.c_str()), kStatusOk);
  std::vector<uint8_t> small(44, 0x11);
  std::vector<uint8_t> big(2000, 0x22);
  ASSERT_EQ(file.WriteRecord(1, small.data(), 44), kStatusOk);
  ASSERT_EQ(file.WriteRecord(4, big.data(), 2000), kStatusOk);
  ASSERT_EQ(file.WriteRecord(4, small.data(), 10), kStatusOk);
  // An empty record still takes a 24-byte header and a directory entry, though it has no payload.
  ASSERT_EQ(file.WriteRecord(2, small.data(), 0), kStatusOk);
  ASSERT_EQ(file.Finish(), kStatusOk);

  std::vector<uint8_t> b = Bytes();
  // Record 1 at 64: raw, 24-byte header then 44 bytes.
  EXPECT_EQ(U64(b, 64), 44u);
  EXPECT_EQ(U32(b, 72), 1u);
  EXPECT_EQ(b[78], 0);
  EXPECT_EQ(U64(b, 80), 0u);
  // Record 2 (type 4) at 64 + 24 + 44 = 132: compressed.
  EXPECT_EQ(U64(b, 132), 2000u);
  EXPECT_EQ(U32(b, 140), 4u);
  EXPECT_EQ(b[146], 1);
  const uint64_t stored = U64(b, 148);
  EXPECT_GT(stored, 0u);
  EXPECT_LT(stored, 2000u);
  EXPECT_EQ(b[156], 0x78);  // a zlib stream
  // The next record follows the stored bytes, not the 2000 original ones, so the later offsets
  // depend on what zlib produced.
  const uint64_t third = 132 + 24 + stored;
  const uint64_t fourth = third + 24 + 10;
  const uint64_t end = fourth + 24;
  // The length field holds one more than the bytes between the file header and the directory,
  // unlike the empty file, where it is 0.
  EXPECT_EQ(U64(b, 32), end - 64 + 1);
  EXPECT_EQ(U64(b, 48), 4u);
  EXPECT_EQ(U64(b, 56), end);
  ASSERT_EQ(b.size(), end + 4 * 20);
  struct Entry {
    uint32_t type, index;
    uint64_t offset;
    uint8_t compression;
  };
  // The index counts within a type, not across the file: the second record of type 4 has index 1,
  // and the only one of type 2 has index 0. Entries stay in the order of writing.
  const Entry expected[] = {{1, 0, 64, 0}, {4, 0, 132, 1}, {4, 1, third, 0}, {2, 0, fourth, 0}};
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = end + 20 * i;
    EXPECT_EQ(U32(b, at), expected[i].type) << i;
    EXPECT_EQ(U32(b, at + 4), expected[i].index) << i;
    EXPECT_EQ(U64(b, at + 8), expected[i].offset) << i;
    EXPECT_EQ(b[at + 18], expected[i].compression) << i;
  }
}

// The limit is inclusive, so 511 bytes stay raw and 512 are compressed. Without hooks a record of
// 512 bytes stays raw as well.
TEST_F(RecordFileTest, CompressionStartsAt512Bytes) {
  struct Case {
    const RecordHooks* hooks;
    int32_t size;
    uint8_t compression;
  };
  const Case cases[] = {
      {&ZlibRecordHooks(), 511, 0}, {&ZlibRecordHooks(), 512, 1}, {nullptr, 512, 0}};
  for (const Case& c : cases) {
    RecordFile file(c.hooks);
    ASSERT_EQ(file.Create(path_.c_str()), kStatusOk);
    std::vector<uint8_t> payload(static_cast<size_t>(c.size), 7);
    ASSERT_EQ(file.WriteRecord(4, payload.data(), c.size), kStatusOk);
    file.Finish();
    // The first record starts right after the 64-byte file header, and its compression flag is at
    // +14.
    EXPECT_EQ(Bytes()[64 + 14], c.compression) << c.size;
  }
}

TEST_F(RecordFileTest, ReadsBackWhatWasWritten) {
  std::vector<uint8_t> pattern(5000);
  // The i / 100 term breaks the 256-byte period that i * 7 alone would have, so data read from a
  // wrong offset is less likely to match.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + i / 100);
  {
    RecordFile file(&ZlibRecordHooks());
    ASSERT_EQ(file.Create(path_.c_str()), kStatusOk);
    // The sizes 5000, 4999 and 4998 tell the three records apart: index 2 must report 4998.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(file.WriteRecord(4, pattern.data(), 5000 - i), kStatusOk);
    ASSERT_EQ(file.WriteRecord(2, pattern.data(), 68), kStatusOk);
  }  // the destructor finishes the file
  RecordFile file(&ZlibRecordHooks());
  ASSERT_EQ(file.OpenForReading(path_.c_str()), kStatusOk);
  EXPECT_EQ(file.entryCount(), 4u);
  std::vector<uint8_t> out(5000, 0xBD);
  uint64_t read = 0;
  ASSERT_EQ(file.ReadRecord(4, 2, out.data(), out.size(), &read), kStatusOk);
  EXPECT_EQ(read, 4998u);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 4998, pattern.begin()));
  // The fill byte just past the record must survive, which shows that the read stopped at the
  // payload's size and did not fill the destination.
  EXPECT_EQ(out[4998], 0xBD);
  // A compressed record larger than the destination fails; a raw one reads partly.
  EXPECT_TRUE(StatusFailed(file.ReadRecord(4, 0, out.data(), 100)));
  test::GuardedBuffer<uint8_t> part(32, 0, 8);
  // The record holds 68 raw bytes and the destination 32, so the read succeeds with the first 32
  // and reports that count.
  ASSERT_EQ(file.ReadRecord(2, 0, part.data(), 32, &read), kStatusOk);
  EXPECT_EQ(read, 32u);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), pattern.begin()));
  EXPECT_TRUE(part.GuardsIntact());
  // Missing records.
  EXPECT_EQ(file.ReadRecord(4, 3, out.data(), out.size()), kStatusFailure);
  EXPECT_EQ(file.ReadRecord(1, 0, out.data(), out.size()), kStatusFailure);
  EXPECT_EQ(file.ReadRecord(4, -1, out.data(), out.size()), kStatusFailure);
  // Records can only be appended while writing.
  EXPECT_EQ(file.WriteRecord(4, pattern.data(), 10), kStatusFailure);
}

// The file opens without hooks, as its directory can be read, but the compressed payload is
// refused instead of being handed out as stored.
TEST_F(RecordFileTest, PlainContainerCannotReadCompressedPayloads) {
  {
    RecordFile file(&ZlibRecordHooks());
    ASSERT_EQ(file.Create(path_.c_str()), kStatusOk);
    std::vector<uint8_t> payload(1000, 3);
    ASSERT_EQ(file.WriteRecord(4, payload.data(), 1000), kStatusOk);
  }
  RecordFile plain;
  ASSERT_EQ(plain.OpenForReading(path_.c_str()), kStatusOk);
  std::vector<uint8_t> out(1000);
  EXPECT_EQ(plain.ReadRecord(4, 0, out.data(), out.size()), kStatusFailure);
}

TEST_F(RecordFileTest, DirectoryGrowsBeyondItsFirstCapacity) {
  {
    RecordFile file;
    ASSERT_EQ(file.Create(path_.c_str()), kStatusOk);
    // Each payload is its own index, so a directory that lost or shifted entries while growing
    // would return a wrong number.
    for (uint32_t i = 0; i < kDirectoryGrowth + 5; ++i) {
      ASSERT_EQ(file.WriteRecord(2, &i, sizeof(i)), kStatusOk);
    }
  }
  RecordFile file;
  ASSERT_EQ(file.OpenForReading(path_.c_str()), kStatusOk);
  uint32_t value = 0;
  ASSERT_EQ(file.ReadRecord(2, kDirectoryGrowth + 4, &value, sizeof(value)), kStatusOk);
  EXPECT_EQ(value, kDirectoryGrowth + 4);
}

TEST_F(RecordFileTest, SignatureMustMatchInEveryByte) {
  {
    RecordFile file;
    ASSERT_EQ(file.Create(path_.c_str()), kStatusOk);
  }
  const std::vector<uint8_t> good = Bytes();
  for (size_t i = 0; i < 8; ++i) {
    std::vector<uint8_t> bad = good;
    // XOR changes the byte whatever it holds, the zero bytes of the signature included, so each of
    // the eight positions is really tested.
    bad[i] ^= 0x20;
    Store(bad);
    RecordFile file;
    EXPECT_EQ(file.OpenForReading(path_.c_str()), kStatusFailure) << i;
    EXPECT_EQ(file.mode(), RecordFile::kClosed);
  }
  // Restoring the untouched bytes and opening them again shows that the refusals came from the
  // changed byte and not from the copying.
  Store(good);
  RecordFile file;
  EXPECT_EQ(file.OpenForReading(path_.c_str()), kStatusOk);
}

TEST_F(RecordFileTest, RefusesDamagedHeadersAndDirectories) {
  {
    RecordFile file;
    ASSERT_EQ(file.Create(path_.c_str()), kStatusOk);
    uint32_t v = 5;
    ASSERT_EQ(file.WriteRecord(1, &v, 4), kStatusOk);
  }
  const std::vector<uint8_t> good = Bytes();
  struct Damage {
    const char* what;
    size_t at;
    uint8_t value;
    FrameworkStatus status;
  };
  // Fields are little-endian, so offsets 39, 47, 55 and 63 are top bytes, where 0x80 makes the
  // 64-bit value negative. Offset 51 sets only bit 31 of the count, which has a status of its own.
  // Offset 49 turns the count 1 into 4097 entries, or 81,940 bytes of directory, in a file of 112
  // bytes. Offset 58 adds 1,048,576 to the directory offset.
  const Damage damages[] = {
      {"negative records length", 39, 0x80, kStatusFailure},
      {"negative record start", 47, 0x80, kStatusFailure},
      {"negative entry count (high half)", 55, 0x80, kStatusFailure},
      {"negative directory offset", 63, 0x80, kStatusFailure},
      {"entry count with its low half negative", 51, 0x80, kStatusUnsupportedFormat},
      {"entry count beyond the file", 49, 0x10, kStatusFailure},
      {"directory offset beyond the file", 58, 0x10, kStatusFailure},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = good;
    bad[d.at] = d.value;
    Store(bad);
    RecordFile file;
    EXPECT_EQ(file.OpenForReading(path_.c_str()), d.status) << d.what;
  }
  // A file cut short of its directory.
  std::vector<uint8_t> cut(good.begin(), good.end() - 5);
  Store(cut);
  RecordFile file;
  EXPECT_EQ(file.OpenForReading(path_.c_str()), kStatusFailure);
}

TEST_F(RecordFileTest, UnfinishedFileHasNoDirectory) {
  RecordFile writer;
  ASSERT_EQ(writer.Create(path_.c_str()), kStatusOk);
  uint32_t v = 5;
  ASSERT_EQ(writer.WriteRecord(1, &v, 4), kStatusOk);
  // A copy taken before the writer finishes: the header still counts no entries.
  const fs::path copy = dir_ / "copy.rec";
  fs::copy_file(path_, copy);
  RecordFile reader;
  // Opening succeeds only if Create has already put a valid header into the file. The record's
  // bytes may be there too, but without a directory entry it cannot be found.
  ASSERT_EQ(reader.OpenForReading(copy.string().c_str()), kStatusOk);
  EXPECT_EQ(reader.entryCount(), 0u);
  EXPECT_EQ(reader.ReadRecord(1, 0, &v, 4), kStatusFailure);
}

TEST_F(RecordFileTest, CreateFailsWhereNoFileCanBe) {
  RecordFile file;
  // The parent directory is never made, so the file can be neither created nor opened, and a
  // failed Create must leave the object closed.
  const std::string path = (dir_ / "missing" / "file.rec").string();
  EXPECT_EQ(file.Create(path.c_str()), kStatusFailure);
  EXPECT_EQ(file.mode(), RecordFile::kClosed);
  EXPECT_EQ(file.OpenForReading(path.c_str()), kStatusFailure);
}

}  // namespace
}  // namespace kelv
