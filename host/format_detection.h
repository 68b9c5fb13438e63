// Which file format a name or a file's first bytes stand for: extensions compared
// without case and with their usual other spellings, and the signatures the formats
// begin with, so that a file with a wrong or missing extension still finds its importer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelv::host {

// The extension as the filters register it: lower case, other spellings mapped
// (jpeg, jpe, jfif -> jpg; dib -> bmp). "" stays "".
std::string CanonicalExtension(const std::string& extension);

// The canonical extension of the format whose signature bytes begin with, or "" when
// none is known.
std::string ExtensionOfBytes(const uint8_t* bytes, size_t size);
// The same for the first bytes of the file at path ("" when it cannot be read).
std::string ExtensionOfContent(const std::string& path);

}  // namespace kelv::host
