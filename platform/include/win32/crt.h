// The C runtime pieces the module relies on: the process-wide pseudo-random generator
// of the original C runtime, and code-page conversions between 8-bit text (code page
// 1252, the ANSI code page here) and 16-bit wide text.
#pragma once

#ifdef _WIN32
#include <cstdlib>
#include <cwchar>

#include "win32/windows.h"

// The Windows C runtime's own generator and conversions are the ones this header
// describes below.
namespace crt {
static_assert(RAND_MAX == 0x7FFF);
inline constexpr int kRandMax = RAND_MAX;
inline int rand() {
  return std::rand();
}
inline void srand(unsigned seed) {
  std::srand(seed);
}
inline size_t mbstowcs(WCHAR* dst, const char* src, size_t count) {
  return std::mbstowcs(dst, src, count);
}
inline size_t wcstombs(char* dst, const WCHAR* src, size_t count) {
  return std::wcstombs(dst, src, count);
}
inline size_t wcslen(const WCHAR* text) {
  return std::wcslen(text);
}
}  // namespace crt
#else  // the platform's declarations

#include <cstddef>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace crt {

// The generator's largest value. (The C library's RAND_MAX macro is a different number
// and cannot be used as a name here, hence the k-prefix.)
inline constexpr int kRandMax = 0x7FFF;

// One generator for the whole process, shared by every thread: x = x * 214013 + 2531011,
// result (x >> 16) & 0x7FFF. The seed is 1 until srand is called.
WINBASEAPI int rand();
WINBASEAPI void srand(unsigned seed);

// Converts code page 1252 text to wide text: at most count wide characters are written,
// the terminator included when it fits. Returns the number converted without the
// terminator; with dst null, the length that would be converted (count ignored).
WINBASEAPI size_t mbstowcs(WCHAR* dst, const char* src, size_t count);
// Converts wide text to code page 1252: characters without a 1252 form become '?'.
// Same conventions as mbstowcs, counted in bytes.
WINBASEAPI size_t wcstombs(char* dst, const WCHAR* src, size_t count);
WINBASEAPI size_t wcslen(const WCHAR* text);

}  // namespace crt

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u
#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u
#define WC_ERR_INVALID_CHARS 0x00000080u

#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

// Code pages CP_ACP (= 1252), 1252 and CP_UTF8. A source length of -1 means "up to and
// including the terminator"; a destination capacity of 0 asks for the needed length.
// Returns the number of units written (or needed), 0 on failure with the last error
// ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER or ERROR_NO_UNICODE_TRANSLATION
// (invalid UTF-8 with MB_ERR_INVALID_CHARS; without it such bytes become U+FFFD).
extern "C" WINBASEAPI int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength,
                                              LPWSTR dst, int dstCapacity);
// For 1252, characters without a 1252 form become defaultChar (or '?') and set
// *usedDefaultChar; for CP_UTF8 both must be null, and a lone surrogate becomes U+FFFD.
extern "C" WINBASEAPI int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src,
                                              int srcLength, LPSTR dst, int dstCapacity,
                                              LPCSTR defaultChar, LPBOOL usedDefaultChar);

namespace kelv {

// UTF-8 <-> UTF-16 for hosts and tools; invalid input becomes U+FFFD.
WINBASEAPI std::u16string Utf8ToWide(std::string_view text);
WINBASEAPI std::string WideToUtf8(std::u16string_view text);
// Code page 1252 <-> UTF-8, the conversion every "A" path goes through.
WINBASEAPI std::string AnsiToUtf8(std::string_view text);
WINBASEAPI std::string Utf8ToAnsi(std::string_view text);

}  // namespace kelv

#endif  // _WIN32
