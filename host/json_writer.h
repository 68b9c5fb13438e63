// A small JSON writer shared by the command line and the studio.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelv::host {

// How the writer lays its text out.
enum class JsonLayout {
  // Two-space indentation, one member or element a line, a line break after the
  // outermost value; reals with 17 significant digits. For people reading a terminal.
  kIndented,
  // No white space at all; reals in the shortest form that reads back the same. For
  // answers a page parses.
  kCompact,
};

// Writes values in order; commas, quoting and layout are handled here. Keys go before
// values inside objects.
class JsonWriter {
 public:
  explicit JsonWriter(JsonLayout layout = JsonLayout::kIndented) : layout_(layout) {}

  JsonWriter& BeginObject() { return Open('{'); }
  JsonWriter& EndObject() { return Close('}'); }
  JsonWriter& BeginArray() { return Open('['); }
  JsonWriter& EndArray() { return Close(']'); }
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view value);
  JsonWriter& Number(int64_t value);
  JsonWriter& Real(double value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  // A value already written as JSON.
  JsonWriter& Raw(std::string_view json);

  const std::string& str() const { return out_; }

 private:
  JsonWriter& Open(char c);
  JsonWriter& Close(char c);
  void Separate();
  void Indent();
  JsonLayout layout_;
  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool afterKey_ = false;
};

// text as the inside of a JSON string. Text is taken as UTF-8; every byte that is not
// part of a well-formed sequence (a file name in another encoding, say) is written as
// \ufffd, the replacement character, so that the output stays valid JSON.
std::string JsonEscape(std::string_view text);

// text as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view text);

}  // namespace kelv::host
