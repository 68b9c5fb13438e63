// Code page 1252, the 8-bit character set of the module's strings.
#pragma once

#include <optional>
#include <string_view>

namespace kelvrc {

// The 1252 byte of a Unicode code point, or nothing when 1252 has no such character.
std::optional<unsigned char> To1252(char32_t codePoint);

// Decodes one UTF-8 sequence at the start of text. On success returns the code point
// and stores the sequence length in *length; malformed, overlong or truncated
// sequences and surrogates give nothing.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t* length);

}  // namespace kelvrc
