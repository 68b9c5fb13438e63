// A minimal JSON writer for the command's --json output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelv::cli {

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(const std::string& key);
  JsonWriter& String(const std::string& value);
  JsonWriter& Number(int64_t value);
  JsonWriter& Real(double value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  const std::string& str() const { return out_; }

 private:
  void Separate();
  void Indent();
  std::string out_;
  std::vector<bool> first_;  // per open container: no element written yet
  bool afterKey_ = false;
};

// text as the inside of a JSON string. Text is taken as UTF-8; every byte that is not
// part of a well-formed sequence (a file name in another encoding, say) is written as
// \ufffd, the replacement character, so that the output stays valid JSON.
std::string JsonEscape(const std::string& text);

}  // namespace kelv::cli
