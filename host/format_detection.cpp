// Extension spellings and format signatures.
#include "host/format_detection.h"

#include <cstdio>
#include <cstring>

namespace kelv::host {
namespace {

struct Spelling {
  const char* other;
  const char* canonical;
};
constexpr Spelling kSpellings[] = {
    {"jpeg", "jpg"},
    {"jpe", "jpg"},
    {"jfif", "jpg"},
    {"dib", "bmp"},
};

// A signature at offset 0, and for RIFF containers the form type at offset 8.
struct Signature {
  const char* bytes;
  size_t size;
  const char* form;  // null when none
  const char* extension;
};
constexpr Signature kSignatures[] = {
    {"\x89PNG\r\n\x1A\n", 8, nullptr, "png"},
    {"\xFF\xD8\xFF", 3, nullptr, "jpg"},
    {"GIF87a", 6, nullptr, "gif"},
    {"GIF89a", 6, nullptr, "gif"},
    {"8BPS", 4, nullptr, "psd"},
    {"RIFF", 4, "AVI ", "avi"},
    // The record container of Kelvane documents.
    {"\0\0TALIX\0", 8, nullptr, "kvd"},
    // Last: two bytes match by chance more often than the longer signatures.
    {"BM", 2, nullptr, "bmp"},
};

constexpr size_t kLongestSignature = 12;

}  // namespace

std::string CanonicalExtension(const std::string& extension) {
  std::string lower = extension;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const Spelling& spelling : kSpellings) {
    if (lower == spelling.other) return spelling.canonical;
  }
  return lower;
}

std::string ExtensionOfBytes(const uint8_t* bytes, size_t size) {
  for (const Signature& signature : kSignatures) {
    if (size < signature.size || std::memcmp(bytes, signature.bytes, signature.size) != 0) continue;
    if (signature.form && (size < 12 || std::memcmp(bytes + 8, signature.form, 4) != 0)) continue;
    return signature.extension;
  }
  return {};
}

std::string ExtensionOfContent(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  uint8_t bytes[kLongestSignature];
  const size_t size = std::fread(bytes, 1, sizeof(bytes), file);
  std::fclose(file);
  return ExtensionOfBytes(bytes, size);
}

}  // namespace kelv::host
