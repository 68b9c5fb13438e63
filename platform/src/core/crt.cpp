// The C runtime's process-wide generator and the code page conversions (1252, UTF-8).
#include "win32/crt.h"

#include <atomic>
#include <cstring>

#include "codepage.h"

namespace kelv::core {

namespace {

// Bytes 0x80-0x9F of code page 1252; the rest of the page equals Latin-1. 0x81, 0x8D,
// 0x8F, 0x90 and 0x9D are undefined and keep their C1 code points.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t Cp1252ToUnicode(uint8_t byte) {
  // Bytes outside 0x80-0x9F are their own code points. Inside, the table decides: 0x80 becomes
  // U+20AC, the euro sign.
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

int UnicodeToCp1252(char32_t ch) {
  // The range 0x80-0x9F is left out of this shortcut because those bytes mean other characters.
  // U+0081 is still found in the table at index 1 and gives 0x81, while U+0080 is not there and
  // gives -1.
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<int>(ch);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == ch) return 0x80 + i;
  }
  return -1;
}

char32_t DecodeUtf8(std::string_view text, size_t& pos, bool* valid) {
  // A failure moves on by one byte, however long the sequence claimed to be, so the bytes after it
  // are read again as possible starts. This also guarantees progress in the callers' loops.
  auto bad = [&]() -> char32_t {
    ++pos;
    if (valid) *valid = false;
    return 0xFFFD;
  };
  // The caller must pass pos below text.size(); the first byte is read without a check.
  uint8_t b0 = static_cast<uint8_t>(text[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra;
  char32_t ch;
  char32_t minimum;
  // C0 and C1 could start nothing but overlong forms, and F5 upwards would pass U+10FFFF, so
  // neither group is accepted as a lead byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, ch = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, ch = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, ch = b0 & 0x07, minimum = 0x10000;
  } else {
    return bad();
  }
  // pos + extra is the index of the last byte needed, so a sequence cut off by the end of the text
  // is bad.
  if (pos + extra >= text.size()) return bad();
  for (int i = 1; i <= extra; ++i) {
    uint8_t b = static_cast<uint8_t>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return bad();
    // Each continuation byte adds six bits. E2 82 AC starts with 2, becomes 0x82 and ends as
    // 0x20AC.
    ch = (ch << 6) | (b & 0x3F);
  }
  // Overlong forms fall below the minimum for their length: E0 80 80 decodes to 0, under 0x800.
  // Surrogates and values past U+10FFFF are refused as well.
  if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return bad();
  pos += extra + 1;
  return ch;
}

// The caller must pass a real code point; surrogates are not filtered here, which is why
// WideToUtf8 and WideCharToMultiByte replace lone ones first.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t ch) {
  if (ch < 0x10000) {
    out += static_cast<char16_t>(ch);
  } else {
    // Taking off 0x10000 leaves 20 bits, ten for each surrogate. U+1F600 leaves 0xF600, which
    // gives D83D and DE00.
    ch -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (ch >> 10));
    out += static_cast<char16_t>(0xDC00 + (ch & 0x3FF));
  }
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  // This is a starting size, not a limit: a 1252 byte can need up to three UTF-8 bytes, as the
  // euro sign does.
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    // A malformed byte decodes to U+FFFD, which 1252 lacks, so it too ends up as '?'.
    int b = UnicodeToCp1252(DecodeUtf8(text, pos));
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

namespace {

// Reads one UTF-16 code point at src[pos]; a lone surrogate comes back as itself with
// *lone set.
char32_t NextUtf16(const char16_t* src, size_t length, size_t& pos, bool* lone) {
  char16_t u = src[pos++];
  *lone = false;
  // The pos < length test keeps a high surrogate at the end of the text from reading beyond it; it
  // is then reported as lone.
  if (u >= 0xD800 && u <= 0xDBFF && pos < length && src[pos] >= 0xDC00 && src[pos] <= 0xDFFF) {
    char32_t ch = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (src[pos] - 0xDC00);
    ++pos;
    return ch;
  }
  if (u >= 0xD800 && u <= 0xDFFF) *lone = true;
  return u;
}

bool IsAnsiCodePage(UINT codePage) {
  return codePage == CP_ACP || codePage == 1252;
}

}  // namespace

}  // namespace kelv::core

using namespace kelv::core;

namespace {

// One generator state for the process; std::atomic has a trivial destructor, so the
// generator still works while the process exits.
std::atomic<uint32_t> randState{1};

}  // namespace

namespace crt {

WINBASEAPI int rand() {
  uint32_t x = randState.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    // Unsigned arithmetic wraps modulo 2^32 by design. From the initial state 1, next is 2745024,
    // and its upper half gives 41 as the first number.
    next = x * 214013u + 2531011u;
  } while (!randState.compare_exchange_weak(x, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 16) & 0x7FFF);
}

WINBASEAPI void srand(unsigned seed) {
  randState.store(seed, std::memory_order_relaxed);
}

WINBASEAPI size_t wcslen(const WCHAR* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

WINBASEAPI size_t mbstowcs(WCHAR* dst, const char* src, size_t count) {
  if (!src) return 0;
  size_t length = std::strlen(src);
  // With no destination the result is the length needed, without the terminator. One byte makes
  // one WCHAR, so strlen is enough.
  if (!dst) return length;
  size_t n = 0;
  for (; n < count && n < length; ++n) dst[n] = Cp1252ToUnicode(static_cast<uint8_t>(src[n]));
  // The terminator is written if there is room left. When the text fills count exactly, the result
  // is not terminated.
  if (n < count) dst[n] = 0;
  return n;
}

WINBASEAPI size_t wcstombs(char* dst, const WCHAR* src, size_t count) {
  if (!src) return 0;
  size_t length = wcslen(src);
  size_t n = 0;
  for (size_t pos = 0; pos < length;) {
    bool lone;
    char32_t ch = NextUtf16(src, length, pos, &lone);
    if (dst) {
      // The limit applies just when writing; with a null dst the loop runs on and counts the whole
      // text. A surrogate pair counts as one byte, because it becomes a single '?'.
      if (n >= count) return n;
      int b = UnicodeToCp1252(ch);
      dst[n] = static_cast<char>(b < 0 ? '?' : b);
    }
    ++n;
  }
  if (dst && n < count) dst[n] = 0;
  return n;
}

}  // namespace crt

extern "C" WINBASEAPI int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength,
                                              LPWSTR dst, int dstCapacity) {
  bool utf8 = codePage == CP_UTF8;
  if ((!utf8 && !IsAnsiCodePage(codePage)) || !src || srcLength == 0 || srcLength < -1 ||
      dstCapacity < 0 || (dstCapacity > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A length of -1 includes the terminator, so "AB" converts to 3 characters. With an explicit
  // length, no terminator is added.
  size_t length = srcLength == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLength);
  std::string_view in(src, length);
  std::u16string out;
  out.reserve(length);
  if (utf8) {
    for (size_t pos = 0; pos < in.size();) {
      bool valid = true;
      char32_t ch = DecodeUtf8(in, pos, &valid);
      if (!valid && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      AppendUtf16(out, ch);
    }
  } else {
    // Every byte has a character in 1252, so MB_ERR_INVALID_CHARS has nothing to reject on this
    // path.
    for (char c : in) out += Cp1252ToUnicode(static_cast<uint8_t>(c));
  }
  if (out.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int needed = static_cast<int>(out.size());
  // A capacity of 0 asks for the size and writes nothing. A buffer that is too small fails below
  // before the copy, so dst is not partly filled.
  if (dstCapacity == 0) return needed;
  if (needed > dstCapacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size() * sizeof(WCHAR));
  return needed;
}

extern "C" WINBASEAPI int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src,
                                              int srcLength, LPSTR dst, int dstCapacity,
                                              LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  bool utf8 = codePage == CP_UTF8;
  // UTF-8 can express every character, so asking for a default character or whether one was used
  // is an invalid parameter there.
  if ((!utf8 && !IsAnsiCodePage(codePage)) || !src || srcLength == 0 || srcLength < -1 ||
      dstCapacity < 0 || (dstCapacity > 0 && !dst) || (utf8 && (defaultChar || usedDefaultChar))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = srcLength == -1 ? crt::wcslen(src) + 1 : static_cast<size_t>(srcLength);
  std::string out;
  out.reserve(length);
  bool usedDefault = false;
  for (size_t pos = 0; pos < length;) {
    bool lone;
    char32_t ch = NextUtf16(src, length, pos, &lone);
    if (utf8) {
      if (lone) {
        if (flags & WC_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        ch = 0xFFFD;
      }
      AppendUtf8(out, ch);
    } else {
      int b = UnicodeToCp1252(ch);
      if (b < 0) {
        usedDefault = true;
        // Lone surrogates arrive here as well, since 1252 has no byte for them.
        b = static_cast<uint8_t>(defaultChar ? *defaultChar : '?');
      }
      out += static_cast<char>(b);
    }
  }
  // This is set before the capacity checks, so a size query also tells the caller whether
  // characters would be lost.
  if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
  if (out.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int needed = static_cast<int>(out.size());
  if (dstCapacity == 0) return needed;
  if (needed > dstCapacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, out.data(), out.size());
  return needed;
}

namespace kelv {

WINBASEAPI std::u16string Utf8ToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) AppendUtf16(out, core::DecodeUtf8(text, pos));
  return out;
}

WINBASEAPI std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    bool lone;
    char32_t ch = core::NextUtf16(text.data(), text.size(), pos, &lone);
    // A lone surrogate has no valid UTF-8 form, so U+FFFD takes its place and the output stays
    // well formed.
    core::AppendUtf8(out, lone ? 0xFFFD : ch);
  }
  return out;
}

WINBASEAPI std::string AnsiToUtf8(std::string_view text) {
  return core::Cp1252ToUtf8(text);
}
WINBASEAPI std::string Utf8ToAnsi(std::string_view text) {
  return core::Utf8ToCp1252(text);
}

}  // namespace kelv
