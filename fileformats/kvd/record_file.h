// RecordFile: the record container of the native document format. A 64-byte file
// header, typed records whose payloads a hook may compress, and a directory of all
// records written at the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileformats/file_handle.h"
#include "fileformats/file_status.h"

namespace kelv {

constexpr size_t kRecordFileHeaderSize = 64;
constexpr size_t kRecordHeaderSize = 24;
constexpr size_t kDirectoryEntrySize = 20;
// The directory grows by this many entries whenever it is full.
constexpr uint32_t kDirectoryGrowth = 3000;

// Payload compression codes of record headers and directory entries.
constexpr uint8_t kPayloadStored = 0;
constexpr uint8_t kPayloadZlib = 1;

// The file header as held in memory.
struct RecordFileHeader {
  uint8_t signature[8];
  uint32_t version;
  uint32_t reserved;
  int64_t recordsLength;    // end of the last record - record area start + 1 (0 when empty)
  int64_t recordStart;      // file offset of the record area
  int64_t entryCount;       // directory entries
  int64_t directoryOffset;  // file offset of the directory
};

struct DirectoryEntry {
  uint32_t type;
  uint32_t index;   // among the records of its type, in writing order
  uint64_t offset;  // file offset of the record header
  uint8_t compression;
};

// What the container asks when it writes and reads payloads. The container's own hooks
// fail: every payload is stored as is and compressed payloads cannot be read.
class RecordHooks {
 public:
  // Offers a payload. Returns true with *stored (released by ReleasePayload),
  // *storedSize and *compression set when the payload is to be stored compressed;
  // false to store it as is.
  virtual bool CompressPayload(const uint8_t* data, int32_t size, uint8_t** stored,
                               uint64_t* storedSize, uint8_t* compression) const;
  virtual void ReleasePayload(uint8_t* stored) const;
  // Inflates storedSize bytes of the given compression into destination, which holds
  // capacity bytes.
  virtual FrameworkStatus InflatePayload(uint8_t compression, const uint8_t* stored,
                                         uint64_t storedSize, uint8_t* destination,
                                         uint64_t capacity) const;

 protected:
  ~RecordHooks() = default;
};

class RecordFile {
 public:
  enum Mode { kClosed = 0, kReading = 1, kWriting = 2 };

  // hooks must outlive the container; null gives the container's own failing hooks.
  explicit RecordFile(const RecordHooks* hooks = nullptr);
  // Finishes the file first and releases the directory.
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  void SetHooks(const RecordHooks* hooks);

  // Creates the file (write access, no sharing, always create) and writes the header.
  FrameworkStatus Create(const char* path);
  // Opens the file (read access, shared reading), checks the header and reads the
  // directory.
  FrameworkStatus OpenForReading(const char* path);
  // Appends a record of size payload bytes and its directory entry (writing only).
  FrameworkStatus WriteRecord(uint32_t type, const void* data, int32_t size);
  // Reads record number index of a type into destination, at most maximum bytes; *read
  // (optional) receives the bytes delivered.
  FrameworkStatus ReadRecord(uint32_t type, int64_t index, void* destination, uint64_t maximum,
                             uint64_t* read = nullptr);
  // Writing: writes the directory and then the header. Reading: releases the directory.
  // Then closes the file.
  FrameworkStatus Finish();

  Mode mode() const { return mode_; }
  const RecordFileHeader& header() const { return header_; }
  uint32_t entryCount() const { return count_; }
  const DirectoryEntry* entries() const { return entries_; }

 private:
  FrameworkStatus FindRecord(uint32_t type, int64_t index, const DirectoryEntry** entry) const;
  // Grows the directory by kDirectoryGrowth entries when it is full.
  bool EnsureRoom();
  bool WriteHeader();
  void ReleaseDirectory();

  const RecordHooks* hooks_;
  FileHandle file_;
  Mode mode_ = kClosed;
  RecordFileHeader header_{};
  DirectoryEntry* entries_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

// Byte images of the container's structures (little-endian).
void SerializeRecordFileHeader(const RecordFileHeader& header, uint8_t out[kRecordFileHeaderSize]);
void SerializeDirectoryEntry(const DirectoryEntry& entry, uint8_t out[kDirectoryEntrySize]);

}  // namespace kelv
