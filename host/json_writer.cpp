// The JSON writer.
#include "host/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kelv::host {

namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the bytes there
// are not one (a stray continuation byte, a truncated or overlong sequence, a surrogate
// or a value beyond U+10FFFF).
size_t Utf8SequenceAt(std::string_view text, size_t at) {
  // The bytes are compared unsigned: where char is signed, 0xC2 would read as a negative number
  // and miss the ranges below.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  // Checked before the loop, so that a sequence cut off by the end of the text is refused without
  // reading past it.
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Six bits join per continuation byte: E2 82 AC starts as 0x2, becomes 0x82 and ends as
    // 0x20AC.
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  // Indexed by length. The lead byte alone does not rule out overlong forms: E0 80 80 gets this
  // far with value 0 and fails against 0x800.
  constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF) return 0;
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  return length;
}

}  // namespace

std::string JsonEscape(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      const size_t length = Utf8SequenceAt(text, at);
      if (length == 0) {
        // Only this one byte is replaced and the scan goes on at the next, so a text ending in E2
        // 82 yields two replacement characters.
        out += "\\ufffd";
      } else {
        out.append(text, at, length);
        at += length - 1;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof(buffer), "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string JsonQuote(std::string_view text) {
  return '"' + JsonEscape(text) + '"';
}

void JsonWriter::Indent() {
  if (layout_ != JsonLayout::kIndented) return;
  out_ += '\n';
  out_.append(first_.size() * 2, ' ');
}

// Runs before a key or value is written. A value right after its key takes no comma and clears the
// flag; otherwise a comma goes before everything but the container's first entry. For two members
// a and b, Key(a) writes none, its value none, Key(b) one.
void JsonWriter::Separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
    Indent();
  }
}

JsonWriter& JsonWriter::Open(char c) {
  Separate();
  out_ += c;
  // Pushed after Separate, which must still see the enclosing container's state.
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::Close(char c) {
  // Read before the pop, so that an empty container closes on the same line, as {} or [].
  const bool empty = first_.empty() || first_.back();
  if (!first_.empty()) first_.pop_back();
  if (!empty) Indent();
  out_ += c;
  if (first_.empty() && layout_ == JsonLayout::kIndented) out_ += '\n';
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  Separate();
  out_ += JsonQuote(key);
  out_ += layout_ == JsonLayout::kIndented ? ": " : ":";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  Separate();
  out_ += JsonQuote(value);
  return *this;
}

JsonWriter& JsonWriter::Number(int64_t value) {
  Separate();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Real(double value) {
  Separate();
  // JSON has no notation for NaN or the infinities.
  if (!std::isfinite(value)) {
    out_ += "null";
  } else if (layout_ == JsonLayout::kIndented) {
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), "%.17g", value);
    out_ += buffer;
  } else {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out_.append(buffer, result.ptr);
  }
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  Separate();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Separate();
  out_ += "null";
  return *this;
}

// The text is copied as it is, so it must be one complete value; its own line breaks are not
// re-indented.
JsonWriter& JsonWriter::Raw(std::string_view json) {
  Separate();
  out_ += json;
  return *this;
}

}  // namespace kelv::host
