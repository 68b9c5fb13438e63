// The studio's JSON writer.
#include "host/studio/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kelv::host::studio {

// Builds JSON text by appending to one string. Keys and values first pass through Separate, which
// decides on the comma from two pieces of shared state: afterKey_, set by Key, and first_, a stack
// that Open pushes and Close pops. Callers must pair the Begin and End calls and put a Key before
// each value in an object.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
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
        if (u < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\u%04x", u);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string ErrorJson(const std::string& message) {
  return "{\"error\":" + Quote(message) + "}";
}

void JsonText::Separate() {
  // The key has already placed any comma, so its value follows the colon directly.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ += ',';
    first_.back() = false;
  }
}

JsonText& JsonText::Open(char c) {
  Separate();
  out_ += c;
  // Pushed after Separate, which has by then counted this container as a value of its parent.
  first_.push_back(true);
  return *this;
}

JsonText& JsonText::Close(char c) {
  out_ += c;
  if (!first_.empty()) first_.pop_back();
  return *this;
}

JsonText& JsonText::Key(std::string_view key) {
  Separate();
  out_ += Quote(key);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

JsonText& JsonText::String(std::string_view value) {
  Separate();
  out_ += Quote(value);
  return *this;
}

JsonText& JsonText::Number(int64_t value) {
  Separate();
  out_ += std::to_string(value);
  return *this;
}

JsonText& JsonText::Real(double value) {
  Separate();
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(value)) {
    out_ += "null";
    return *this;
  }
  char text[32];
  auto result = std::to_chars(text, text + sizeof(text), value);
  out_.append(text, result.ptr);
  return *this;
}

JsonText& JsonText::Bool(bool value) {
  Separate();
  out_ += value ? "true" : "false";
  return *this;
}

JsonText& JsonText::Null() {
  Separate();
  out_ += "null";
  return *this;
}

JsonText& JsonText::Raw(std::string_view json) {
  Separate();
  out_ += json;
  return *this;
}

}  // namespace kelv::host::studio
