// A small writer of JSON text for the studio's answers, and the reader of the flat
// request fields the page sends (form fields, not JSON).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelv::host::studio {

// Writes values in order; commas and quoting are handled here. Keys go before values
// inside objects.
class JsonText {
 public:
  JsonText& BeginObject() { return Open('{'); }
  JsonText& EndObject() { return Close('}'); }
  JsonText& BeginArray() { return Open('['); }
  JsonText& EndArray() { return Close(']'); }
  JsonText& Key(std::string_view key);
  JsonText& String(std::string_view value);
  JsonText& Number(int64_t value);
  JsonText& Real(double value);
  JsonText& Bool(bool value);
  JsonText& Null();
  // A value already written as JSON.
  JsonText& Raw(std::string_view json);

  const std::string& str() const { return out_; }

 private:
  JsonText& Open(char c);
  JsonText& Close(char c);
  void Separate();
  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool afterKey_ = false;
};

// text as a JSON string literal, quotes included.
std::string Quote(std::string_view text);

// {"error": message}
std::string ErrorJson(const std::string& message);

}  // namespace kelv::host::studio
