// Code page 1252 and UTF-8 conversions shared by the platform's "A" functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelv::core {

// The Unicode character of a 1252 byte. The five bytes that 1252 leaves undefined map
// to the C1 controls of the same number, so every byte has a character and back.
char16_t Cp1252ToUnicode(uint8_t byte);
// The 1252 byte of a character, or -1 when it has none.
int UnicodeToCp1252(char32_t ch);

// Decodes one UTF-8 sequence at text[pos]; advances pos; returns U+FFFD for a byte
// that does not start a valid sequence (and sets *valid false when given).
char32_t DecodeUtf8(std::string_view text, size_t& pos, bool* valid = nullptr);
void AppendUtf8(std::string& out, char32_t ch);
void AppendUtf16(std::u16string& out, char32_t ch);

// 1252 bytes -> UTF-8, for paths and names handed to the operating system.
std::string Cp1252ToUtf8(std::string_view text);
// UTF-8 -> 1252; characters without a 1252 form become '?'.
std::string Utf8ToCp1252(std::string_view text);

}  // namespace kelv::core
