// The resource script tokenizer.
#include "resources/compiler/script_lexer.h"

#include <cctype>
#include <cstdio>

#include "resources/compiler/codepage1252.h"

namespace kelvrc {
namespace {

// Turns source text into tokens one at a time and keeps the line count for diagnostics. Next and
// Peek share a one-token buffer in front of Scan, which skips blanks and comments, looks at one
// character and hands over to the scanner for a directive, string or number. Each scanner moves
// offset_ past what it consumed. A directive's remaining text is returned raw for the caller to
// tokenize again, while string text comes out already as code page 1252 bytes. EscapeForSource
// turns such bytes back into printable ASCII.
bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Lexer::Lexer(std::string source, std::string fileName, int firstLine)
    : source_(std::move(source)), file_(std::move(fileName)), line_(firstLine) {}

// Scans at most one token ahead. The reference points at the buffer that Next moves from, so copy
// what is needed before calling Next.
const Token& Lexer::Peek() {
  if (!havePeeked_) {
    peeked_ = Scan();
    havePeeked_ = true;
  }
  return peeked_;
}

Token Lexer::Next() {
  if (havePeeked_) {
    havePeeked_ = false;
    return std::move(peeked_);
  }
  return Scan();
}

// Newlines are counted here, so scanners must stop in front of one rather than consume it. Passing
// a newline outside a block comment is what allows the next '#' to open a directive.
void Lexer::SkipSpaceAndComments() {
  for (;;) {
    const char c = Current();
    if (c == '\n') {
      ++line_;
      ++offset_;
      atLineStart_ = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++offset_;
    } else if (c == '/' && At(1) == '/') {
      while (offset_ < source_.size() && Current() != '\n') ++offset_;
    } else if (c == '/' && At(1) == '*') {
      const SourcePos start = Here();
      offset_ += 2;
      while (offset_ < source_.size() && !(Current() == '*' && At(1) == '/')) {
        if (Current() == '\n') ++line_;
        ++offset_;
      }
      if (offset_ >= source_.size()) Fail(start, "unterminated comment");
      offset_ += 2;
    } else {
      return;
    }
  }
}

Token Lexer::Scan() {
  SkipSpaceAndComments();
  const SourcePos pos = Here();
  // Read before it is cleared: blanks ahead of '#' are fine, but a token earlier on the line has
  // already reset the flag.
  const bool lineStart = atLineStart_;
  atLineStart_ = false;
  const char c = Current();
  // Current gives '\0' both at the end and for a zero byte in the text; the offset tells them
  // apart, and a zero byte is reported as an unexpected character.
  if (c == '\0' && offset_ >= source_.size()) return Token{TokenKind::kEnd, "", "", 0, pos};
  if (c == '#') {
    if (!lineStart) Fail(pos, "'#' must start a line");
    return ScanDirective(pos);
  }
  if (c == '"') return ScanString(pos);
  if (IsDigit(c)) return ScanNumber(pos);
  if (IsIdentStart(c)) {
    const size_t start = offset_;
    while (IsIdentChar(Current())) ++offset_;
    return Token{TokenKind::kIdentifier, source_.substr(start, offset_ - start), "", 0, pos};
  }
  static constexpr std::string_view kPunct = ",|&+-~(){}";
  if (kPunct.find(c) != std::string_view::npos) {
    ++offset_;
    return Token{TokenKind::kPunct, std::string(1, c), "", 0, pos};
  }
  char shown[16];
  if (std::isprint(static_cast<unsigned char>(c))) {
    std::snprintf(shown, sizeof(shown), "'%c'", c);
  } else {
    std::snprintf(shown, sizeof(shown), "0x%02X", static_cast<unsigned char>(c));
  }
  Fail(pos, std::string("unexpected character ") + shown);
}

Token Lexer::ScanDirective(const SourcePos& pos) {
  ++offset_;  // '#'
  while (Current() == ' ' || Current() == '\t') ++offset_;
  const size_t nameStart = offset_;
  while (IsIdentChar(Current())) ++offset_;
  std::string name = source_.substr(nameStart, offset_ - nameStart);
  if (name.empty()) Fail(pos, "missing directive name after '#'");
  // The rest keeps its leading blank and any comment, and the newline stays unread for
  // SkipSpaceAndComments to count. A backslash at the end of the line does not continue it.
  const size_t restStart = offset_;
  while (offset_ < source_.size() && Current() != '\n') ++offset_;
  return Token{TokenKind::kDirective, std::move(name),
               source_.substr(restStart, offset_ - restStart), 0, pos};
}

// A leading 0 without x does not mean octal: 010 reads as 10. A sign is a separate token, not part
// of the number.
Token Lexer::ScanNumber(const SourcePos& pos) {
  const size_t start = offset_;
  uint64_t value = 0;
  bool overflow = false;
  if (Current() == '0' && (At(1) == 'x' || At(1) == 'X')) {
    offset_ += 2;
    if (HexValue(Current()) < 0) Fail(pos, "malformed hexadecimal number");
    while (HexValue(Current()) >= 0) {
      value = value * 16 + HexValue(Current());
      // The flag is sticky because value itself could wrap in a long run of digits. 0xFFFFFFFF
      // passes; 4294967296 sets it.
      if (value > 0xFFFFFFFFu) overflow = true;
      ++offset_;
    }
  } else {
    while (IsDigit(Current())) {
      value = value * 10 + (Current() - '0');
      if (value > 0xFFFFFFFFu) overflow = true;
      ++offset_;
    }
  }
  while (Current() == 'L' || Current() == 'l' || Current() == 'U' || Current() == 'u') ++offset_;
  if (IsIdentChar(Current())) {
    Fail(pos, "malformed number '" + source_.substr(start, offset_ - start + 1) + "'");
  }
  if (overflow) Fail(pos, "number does not fit in 32 bits");
  return Token{TokenKind::kNumber, source_.substr(start, offset_ - start), "",
               static_cast<int64_t>(value), pos};
}

Token Lexer::ScanString(const SourcePos& pos) {
  ++offset_;  // opening quote
  std::string bytes;
  for (;;) {
    if (offset_ >= source_.size() || Current() == '\n') Fail(pos, "unterminated string");
    const char c = Current();
    if (c == '"') {
      if (At(1) == '"') {  // "" stands for one quote
        bytes += '"';
        offset_ += 2;
        continue;
      }
      ++offset_;
      break;
    }
    if (c == '\\') {
      const SourcePos escapePos = Here();
      const char e = At(1);
      offset_ += 2;
      switch (e) {
        case 'n':
          bytes += '\n';
          break;
        case 't':
          bytes += '\t';
          break;
        case 'r':
          bytes += '\r';
          break;
        case 'a':
          bytes += '\a';
          break;
        case 'b':
          bytes += '\b';
          break;
        case 'f':
          bytes += '\f';
          break;
        case 'v':
          bytes += '\v';
          break;
        case '\\':
          bytes += '\\';
          break;
        case '"':
          bytes += '"';
          break;
        case '\'':
          bytes += '\'';
          break;
        case '?':
          bytes += '?';
          break;
        case 'x': {
          // At most two digits are taken, so \x41B is the byte 0x41 followed by the letter B. The
          // byte goes in as it is, without conversion.
          int value = 0;
          int digits = 0;
          while (digits < 2 && HexValue(Current()) >= 0) {
            value = value * 16 + HexValue(Current());
            ++offset_;
            ++digits;
          }
          if (digits == 0) Fail(escapePos, "\\x needs one or two hexadecimal digits");
          bytes += static_cast<char>(value);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            // The first digit is already in e, so up to two more follow: \101 goes 1, 8, 65. Three
            // digits can reach 511, hence the check against 255.
            int value = e - '0';
            for (int digits = 1; digits < 3 && Current() >= '0' && Current() <= '7'; ++digits) {
              value = value * 8 + (Current() - '0');
              ++offset_;
            }
            if (value > 0xFF) Fail(escapePos, "octal escape above \\377");
            bytes += static_cast<char>(value);
          } else if (e == '\n' || e == '\0') {
            Fail(pos, "unterminated string");
          } else {
            Fail(escapePos, std::string("unknown escape sequence '\\") + e + "'");
          }
      }
      continue;
    }
    // A character may take several source bytes but adds one to the result: the euro sign is E2 82
    // AC in UTF-8 and 80 in code page 1252.
    size_t length = 0;
    const std::optional<char32_t> cp =
        DecodeUtf8(std::string_view(source_).substr(offset_), &length);
    if (!cp) Fail(Here(), "string is not valid UTF-8");
    const std::optional<unsigned char> b = To1252(*cp);
    if (!b) {
      char code[16];
      std::snprintf(code, sizeof(code), "U+%04X", static_cast<unsigned>(*cp));
      Fail(Here(), std::string("character ") + code + " has no code page 1252 form");
    }
    bytes += static_cast<char>(*b);
    offset_ += length;
  }
  return Token{TokenKind::kString, std::move(bytes), "", 0, pos};
}

std::string EscapeForSource(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    // Going through unsigned char keeps bytes from 0x80 up positive, so 0xE9 prints as \351 rather
    // than a longer sign-extended number.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += ch;
    } else {
      char escape[8];
      // Three digits are written even for small values, so a digit that follows cannot join the
      // escape: byte 1 and then '2' give \0012. '?' is escaped as well, so no trigraph can form.
      std::snprintf(escape, sizeof(escape), "\\%03o", c);
      out += escape;
    }
  }
  return out;
}

}  // namespace kelvrc
