// The record container of the native document format.
#include "fileformats/kvd/record_file.h"

#include <algorithm>
#include <cstring>

#include "server/tracked_allocator.h"

namespace kelv {
namespace {

// Two zero bytes, "TALIX", one zero byte.
constexpr uint8_t kSignature[8] = {0, 0, 'T', 'A', 'L', 'I', 'X', 0};
constexpr uint32_t kVersion = 1;

// The Put and Get helpers move one byte at a time, lowest first, so the file layout depends on
// neither the host's byte order nor pointer alignment. Put32 of 0x104 stores 04 01 00 00.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint64_t Get64(const uint8_t* p) {
  return uint64_t{Get32(p)} | (uint64_t{Get32(p + 4)} << 32);
}

// Stands in when no hooks are given, so hooks_ can be called without a null test. Records are then
// stored as is, and reading a compressed one fails.
class FailingHooks final : public RecordHooks {};
const FailingHooks kOwnHooks;

// The fields of the header that precedes each payload in the file. It is serialized field by
// field, so the padding of this struct never reaches the file.
struct RecordHeader {
  uint64_t size;  // payload before compression
  uint32_t type;
  uint8_t compression;
  uint64_t storedSize;  // 0 when stored as is
};

void SerializeRecordHeader(const RecordHeader& h, uint8_t out[kRecordHeaderSize]) {
  // Bytes that no field covers, such as 12, 13 and 15, are written as zeros rather than stack
  // contents.
  std::memset(out, 0, kRecordHeaderSize);
  Put64(out, h.size);
  Put32(out + 8, h.type);
  out[14] = h.compression;
  Put64(out + 16, h.storedSize);
}

RecordHeader ParseRecordHeader(const uint8_t in[kRecordHeaderSize]) {
  return RecordHeader{Get64(in), Get32(in + 8), in[14], Get64(in + 16)};
}

}  // namespace

// Returning false tells WriteRecord to store the payload unchanged; the output arguments are then
// not used and ReleasePayload is not called.
bool RecordHooks::CompressPayload(const uint8_t*, int32_t, uint8_t**, uint64_t*, uint8_t*) const {
  return false;
}
void RecordHooks::ReleasePayload(uint8_t*) const {}
FrameworkStatus RecordHooks::InflatePayload(uint8_t, const uint8_t*, uint64_t, uint8_t*,
                                            uint64_t) const {
  return kStatusFailure;
}

void SerializeRecordFileHeader(const RecordFileHeader& h, uint8_t out[kRecordFileHeaderSize]) {
  // Clears the gap at bytes 16 to 31, between the reserved field and the 64-bit fields.
  std::memset(out, 0, kRecordFileHeaderSize);
  std::memcpy(out, h.signature, 8);
  Put32(out + 8, h.version);
  Put32(out + 12, h.reserved);
  Put64(out + 32, static_cast<uint64_t>(h.recordsLength));
  Put64(out + 40, static_cast<uint64_t>(h.recordStart));
  Put64(out + 48, static_cast<uint64_t>(h.entryCount));
  Put64(out + 56, static_cast<uint64_t>(h.directoryOffset));
}

// OpenForReading decodes the same offsets by hand, so a change to this layout has to be made there
// too.
void SerializeDirectoryEntry(const DirectoryEntry& e, uint8_t out[kDirectoryEntrySize]) {
  std::memset(out, 0, kDirectoryEntrySize);
  Put32(out, e.type);
  Put32(out + 4, e.index);
  Put64(out + 8, e.offset);
  Put16(out + 16, 0);
  out[18] = e.compression;
}

RecordFile::RecordFile(const RecordHooks* hooks) : hooks_(hooks ? hooks : &kOwnHooks) {}

// A file still being written gets its directory and final header here, but a failure goes
// unreported; a caller that needs the result calls Finish itself.
RecordFile::~RecordFile() {
  Finish();
  ReleaseDirectory();
}

void RecordFile::SetHooks(const RecordHooks* hooks) {
  hooks_ = hooks ? hooks : &kOwnHooks;
}

void RecordFile::ReleaseDirectory() {
  TrackedFree(entries_);
  entries_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

// Leaves the file position just behind the header. Create relies on this for the first record, and
// Finish calls it last because it moves away from the end of the directory.
bool RecordFile::WriteHeader() {
  uint8_t bytes[kRecordFileHeaderSize];
  SerializeRecordFileHeader(header_, bytes);
  return file_.SeekTo(0) && file_.WriteExact(bytes, sizeof(bytes));
}

// Replaces an existing file of that name. mode_ becomes kWriting only once everything has
// succeeded, so the error paths close the handle themselves: Finish does nothing while the mode is
// kClosed.
FrameworkStatus RecordFile::Create(const char* path) {
  Finish();
  ReleaseDirectory();
  header_ = RecordFileHeader{};
  std::memcpy(header_.signature, kSignature, sizeof(kSignature));
  header_.version = kVersion;
  file_.Reset(
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_.IsOpen() || !WriteHeader()) {
    file_.Close();
    return kStatusFailure;
  }
  // The first header write serves to find where the records begin; the second stores that position
  // in the header.
  header_.recordStart = file_.Position();
  if (header_.recordStart < 0 || !WriteHeader()) {
    file_.Close();
    return kStatusFailure;
  }
  mode_ = kWriting;
  return kStatusOk;
}

FrameworkStatus RecordFile::OpenForReading(const char* path) {
  Finish();
  ReleaseDirectory();
  header_ = RecordFileHeader{};
  file_.Reset(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_.IsOpen()) return kStatusFailure;
  // Every refusal after the handle is open goes through here, because mode_ is still kClosed and a
  // later Finish would neither close the file nor release the entries.
  auto refuse = [this](FrameworkStatus status) {
    file_.Close();
    ReleaseDirectory();
    return status;
  };
  uint8_t bytes[kRecordFileHeaderSize];
  if (!file_.ReadExact(bytes, sizeof(bytes)) ||
      std::memcmp(bytes, kSignature, sizeof(kSignature)) != 0) {
    return refuse(kStatusFailure);
  }
  // The high halves of the four 64-bit fields must not be negative.
  for (size_t at : {32, 40, 48, 56}) {
    // Each high half sits four bytes into its field, so the one at 56 is tested at 60. With the
    // sign bit clear, the casts to int64_t below cannot give a negative offset or length.
    if (static_cast<int32_t>(Get32(bytes + at + 4)) < 0) return refuse(kStatusFailure);
  }
  std::memcpy(header_.signature, bytes, 8);
  header_.version = Get32(bytes + 8);
  header_.reserved = Get32(bytes + 12);
  header_.recordsLength = static_cast<int64_t>(Get64(bytes + 32));
  header_.recordStart = static_cast<int64_t>(Get64(bytes + 40));
  header_.entryCount = static_cast<int64_t>(Get64(bytes + 48));
  header_.directoryOffset = static_cast<int64_t>(Get64(bytes + 56));

  // The count is taken from the low half of the 64-bit field; 0x80000000 and above turn negative
  // and are refused as unsupported.
  const auto count = static_cast<int32_t>(Get32(bytes + 48));
  if (count < 0) return refuse(kStatusUnsupportedFormat);
  // A directory the file cannot hold is refused before room is made for it.
  const int64_t fileSize = file_.Size();
  const uint64_t directoryBytes = uint64_t{static_cast<uint32_t>(count)} * kDirectoryEntrySize;
  // The offset is compared with the file size first, so that the subtraction in the next condition
  // cannot go below zero.
  if (fileSize < 0 || header_.directoryOffset > fileSize ||
      directoryBytes > static_cast<uint64_t>(fileSize - header_.directoryOffset) ||
      !file_.SeekTo(static_cast<uint64_t>(header_.directoryOffset))) {
    return refuse(kStatusFailure);
  }
  if (count > 0) {
    TrackedBuffer<uint8_t> raw(directoryBytes);
    entries_ = static_cast<DirectoryEntry*>(
        TrackedAlloc(sizeof(DirectoryEntry) * static_cast<size_t>(count)));
    if (!raw || !entries_) return refuse(kStatusOutOfMemory);
    capacity_ = static_cast<uint32_t>(count);
    if (!file_.ReadExact(raw.get(), static_cast<uint32_t>(directoryBytes))) {
      return refuse(kStatusFailure);
    }
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* e = raw.get() + size_t{kDirectoryEntrySize} * static_cast<size_t>(i);
      entries_[i] = DirectoryEntry{Get32(e), Get32(e + 4), Get64(e + 8), e[18]};
    }
    // Set only after all entries are decoded, so count_ never covers uninitialized ones.
    count_ = static_cast<uint32_t>(count);
  }
  mode_ = kReading;
  return kStatusOk;
}

// Makes sure one more entry fits. The old array is freed only after the copy, so a failed
// allocation leaves the directory intact. The INT32_MAX limit matches OpenForReading, which
// refuses larger counts.
bool RecordFile::EnsureRoom() {
  if (count_ == capacity_) {
    uint64_t grown = uint64_t{capacity_} + kDirectoryGrowth;
    if (grown > INT32_MAX) return false;
    auto* larger = static_cast<DirectoryEntry*>(TrackedAlloc(sizeof(DirectoryEntry) * grown));
    if (!larger) return false;
    if (count_ != 0) std::memcpy(larger, entries_, sizeof(DirectoryEntry) * count_);
    TrackedFree(entries_);
    entries_ = larger;
    capacity_ = static_cast<uint32_t>(grown);
  }
  return true;
}

// Appends a header and payload at the current position and notes them in the in-memory directory,
// which reaches the file in Finish. Records therefore have to be written in the order in which
// their indexes should count up.
FrameworkStatus RecordFile::WriteRecord(uint32_t type, const void* data, int32_t size) {
  if (mode_ != kWriting) return kStatusFailure;
  if (size < 0 || (size > 0 && !data)) return kStatusInvalidArgument;
  // Room for the entry first, so that a record is never written without one.
  if (!EnsureRoom()) return kStatusOutOfMemory;
  const auto* payload = static_cast<const uint8_t*>(data);
  RecordHeader record{static_cast<uint64_t>(size), type, kPayloadStored, 0};
  uint8_t* stored = nullptr;
  uint64_t storedSize = 0;
  uint8_t compression = kPayloadStored;
  const bool compressed =
      hooks_->CompressPayload(payload, size, &stored, &storedSize, &compression);
  if (compressed) {
    record.compression = compression;
    record.storedSize = storedSize;
  }

  DirectoryEntry entry{type, 0, 0, record.compression};
  // The index is one above that of the latest entry of the same type, or 0 for the first. After
  // types 1, 3, 3, 2, 4 another 4 gets index 1.
  for (uint32_t i = count_; i-- > 0;) {
    if (entries_[i].type == type) {
      entry.index = entries_[i].index + 1;
      break;
    }
  }
  const int64_t position = file_.Position();
  uint8_t headerBytes[kRecordHeaderSize];
  SerializeRecordHeader(record, headerBytes);
  bool written = position >= 0 && file_.WriteExact(headerBytes, sizeof(headerBytes));
  if (written) {
    // WriteExact takes a 32-bit length, so a larger compressed payload counts as a failed write
    // instead of being cut by the cast.
    written = compressed ? storedSize <= UINT32_MAX &&
                               file_.WriteExact(stored, static_cast<uint32_t>(storedSize))
                         : file_.WriteExact(payload, static_cast<uint32_t>(size));
  }
  // Released before the result is tested, so that a failed write does not leak the hooks' buffer.
  if (compressed) hooks_->ReleasePayload(stored);
  if (!written) return kStatusWriteError;
  entry.offset = static_cast<uint64_t>(position);

  const int64_t end = file_.Position();
  if (end < 0) return kStatusWriteError;
  header_.recordsLength = end - header_.recordStart + 1;
  // Added last: a record whose write failed gets no entry, and the room for this one was made at
  // the start.
  entries_[count_++] = entry;
  return kStatusOk;
}

// The result points into entries_, so it is valid only until the directory is released or grown.
FrameworkStatus RecordFile::FindRecord(uint32_t type, int64_t index,
                                       const DirectoryEntry** found) const {
  // From the last entry back: the entries of one type appear in increasing index order,
  // so an entry below the index sought means the record does not exist.
  for (uint32_t i = count_; i-- > 0;) {
    const DirectoryEntry& e = entries_[i];
    if (e.type != type) continue;
    // Both sides are compared as 64-bit values, so an index beyond 32 bits cannot wrap round to an
    // existing record.
    if (int64_t{e.index} < index) return kStatusFailure;
    if (int64_t{e.index} == index) {
      *found = &e;
      return kStatusOk;
    }
  }
  return kStatusFailure;
}

// Copies at most maximum bytes of the payload. A shorter record is no error: the rest of the
// destination stays untouched, and read tells how many bytes were delivered. For a 44-byte
// payload, a maximum of 100 delivers 44 and a maximum of 20 delivers 20.
FrameworkStatus RecordFile::ReadRecord(uint32_t type, int64_t index, void* destination,
                                       uint64_t maximum, uint64_t* read) {
  if (read) *read = 0;
  if (mode_ != kReading || (!destination && maximum > 0)) return kStatusFailure;
  const DirectoryEntry* entry = nullptr;
  FrameworkStatus status = FindRecord(type, index, &entry);
  if (StatusFailed(status)) return status;
  uint8_t headerBytes[kRecordHeaderSize];
  if (!file_.SeekTo(entry->offset)) return kStatusFailure;
  if (!file_.ReadExact(headerBytes, sizeof(headerBytes))) return kStatusReadError;
  const RecordHeader record = ParseRecordHeader(headerBytes);
  const uint64_t wanted = std::min(maximum, record.size);
  auto* out = static_cast<uint8_t*>(destination);

  if (record.compression == kPayloadStored) {
    // A stored payload follows its header directly, so no further seek is needed and a shortened
    // read just stops early.
    if (wanted > UINT32_MAX || !file_.ReadExact(out, static_cast<uint32_t>(wanted))) {
      return kStatusReadError;
    }
    if (read) *read = wanted;
    return kStatusOk;
  }
  // Stored bytes the file cannot hold would come back short: refuse them before
  // making room for them.
  const int64_t position = file_.Position();
  const int64_t fileSize = file_.Size();
  if (position < 0 || fileSize < 0 ||
      record.storedSize > static_cast<uint64_t>(fileSize - position) ||
      record.storedSize > UINT32_MAX) {
    return kStatusReadError;
  }
  // At least one byte is requested, so that an empty payload is not mistaken for a failed
  // allocation.
  TrackedBuffer<uint8_t> stored(std::max<uint64_t>(record.storedSize, 1));
  if (!stored) return kStatusOutOfMemory;
  if (!file_.ReadExact(stored.get(), static_cast<uint32_t>(record.storedSize))) {
    return kStatusReadError;
  }
  // The whole stored payload is handed over even when only part of the output is wanted; wanted is
  // the size given for the output.
  status = hooks_->InflatePayload(record.compression, stored.get(), record.storedSize, out, wanted);
  if (StatusFailed(status)) return kStatusFailure;
  if (read) *read = wanted;
  return kStatusOk;
}

// Completes a file being written, or just closes one being read. Calling it again is harmless:
// with mode_ at kClosed it does nothing and returns kStatusOk.
FrameworkStatus RecordFile::Finish() {
  FrameworkStatus status = kStatusOk;
  if (mode_ == kWriting) {
    const int64_t position = file_.Position();
    bool ok = position >= 0;
    // Taken before any entry is written, since the directory starts right where the last record
    // ended.
    header_.directoryOffset = position;
    header_.entryCount = count_;
    uint8_t bytes[kDirectoryEntrySize];
    for (uint32_t i = 0; ok && i < count_; ++i) {
      SerializeDirectoryEntry(entries_[i], bytes);
      ok = file_.WriteExact(bytes, sizeof(bytes));
    }
    // The header goes out only after every entry was written, so it does not point to a directory
    // that failed part way.
    ok = ok && WriteHeader();
    if (!ok) status = kStatusWriteError;
    ReleaseDirectory();
  } else if (mode_ == kReading) {
    ReleaseDirectory();
  }
  // A failed close is reported too, but does not replace an earlier write error.
  if (mode_ != kClosed && !file_.Close() && status == kStatusOk) status = kStatusFailure;
  mode_ = kClosed;
  return status;
}

}  // namespace kelv
