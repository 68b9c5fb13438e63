// Tokens of a resource script or of a header it includes.
#pragma once

#include <cstdint>
#include <string>

#include "resources/compiler/diagnostics.h"

namespace kelvrc {

enum class TokenKind {
  kIdentifier,  // names and keywords: BEGIN, LTEXT, WS_CHILD, IDD_NO_SETTINGS...
  kNumber,      // decimal or 0x hexadecimal, with an optional L or U suffix
  kString,      // text already converted to code page 1252 bytes
  kPunct,       // one of , | & + - ~ ( ) { }
  kDirective,   // a line starting with #: text is the directive, rest the line after it
  kEnd,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;
  std::string rest;
  int64_t number = 0;
  SourcePos pos;

  bool Is(TokenKind k, std::string_view t) const { return kind == k && text == t; }
  bool IsPunct(char c) const {
    return kind == TokenKind::kPunct && text.size() == 1 && text[0] == c;
  }
};

// Splits one file (or one directive's rest of line) into tokens. Comments (// and
// /* */) are skipped; string literals take C escapes and "" for a quote, and the
// UTF-8 characters of the source become code page 1252 bytes.
class Lexer {
 public:
  Lexer(std::string source, std::string fileName, int firstLine = 1);

  Token Next();
  const Token& Peek();

 private:
  Token Scan();
  void SkipSpaceAndComments();
  Token ScanString(const SourcePos& pos);
  Token ScanNumber(const SourcePos& pos);
  Token ScanDirective(const SourcePos& pos);
  char Current() const { return offset_ < source_.size() ? source_[offset_] : '\0'; }
  char At(size_t ahead) const {
    return offset_ + ahead < source_.size() ? source_[offset_ + ahead] : '\0';
  }
  SourcePos Here() const { return {file_, line_}; }

  std::string source_;
  std::string file_;
  size_t offset_ = 0;
  int line_;
  bool atLineStart_ = true;
  bool havePeeked_ = false;
  Token peeked_;
};

// Text as it would appear between quotes in a C++ or dump listing: printable ASCII
// as is, everything else as a three-digit octal escape.
std::string EscapeForSource(std::string_view bytes);

}  // namespace kelvrc
