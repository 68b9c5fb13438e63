// Storing a tool's settings for kelvane draw --replay, with a reader for exactly the
// JSON this writes (objects, arrays, strings, numbers).
#include "cli/settings_json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "host/apply_driver.h"
#include "host/json_writer.h"
#include "host/setting_text.h"

namespace kelv::cli {
namespace {

// Saves a tool's settings as JSON and reads them back into a setting list. WriteSettingsJson reads
// the records through the tool's page and writes one object per record, keyed by type;
// ReadSettingsJson parses the file into a tree of these nodes with Reader, then checks and
// rebuilds each record. Writer and reader must agree on key names and on which keys each type has.
// A node's kind tells which of its fields count.
struct Json {
  enum class Kind { kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNumber;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  // An object's members: names[i] names values[i] (two vectors, since a pair cannot hold
  // the type it is declared in).
  std::vector<std::string> names;
  std::vector<Json> values;

  // Returns the first member of that name, or null when there is none; nodes that are not objects
  // have no names and also give null. The pointer is good as long as the node lives unchanged.
  const Json* Find(const std::string& key) const {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == key) return &values[i];
    }
    return nullptr;
  }
};

// Depth-limited recursive descent; false on anything it does not read.
class Reader {
 public:
  // Keeps a reference and no copy, so the text must outlive the reader.
  explicit Reader(const std::string& text) : s_(text) {}
  bool Document(Json& out) {
    if (!Value(out, 0)) return false;
    // White space may follow the value, but anything else leaves i_ short of the end and makes the
    // document invalid.
    Space();
    return i_ == s_.size();
  }

 private:
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r'))
      ++i_;
  }
  // Skips white space in any case, but moves past c only when it is the next character.
  bool Take(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool Value(Json& out, int depth) {
    // Bounds the recursion so that deeply nested input cannot exhaust the stack. Saved files stay
    // far below it: the root is depth 0, the settings array 1, a record 2, its six values 3 and
    // each number 4.
    if (depth > 16) return false;
    Space();
    if (i_ >= s_.size()) return false;
    if (s_[i_] == '{') {
      ++i_;
      out.kind = Json::Kind::kObject;
      // The empty object is handled ahead of the loop, which demands a member after each comma; so
      // {} is read but a trailing comma is refused.
      if (Take('}')) return true;
      do {
        Json key, value;
        // String expects to stand right on the quote and skips nothing itself.
        Space();
        if (!String(key) || !Take(':') || !Value(value, depth + 1)) return false;
        out.names.push_back(key.text);
        out.values.push_back(std::move(value));
      } while (Take(','));
      return Take('}');
    }
    if (s_[i_] == '[') {
      ++i_;
      out.kind = Json::Kind::kArray;
      if (Take(']')) return true;
      do {
        // The element is parsed in place. The reference from back stays valid because nested calls
        // grow the element's own vectors, not this one.
        out.items.emplace_back();
        if (!Value(out.items.back(), depth + 1)) return false;
      } while (Take(','));
      return Take(']');
    }
    if (s_[i_] == '"') return String(out);
    const char* start = s_.c_str() + i_;
    char* end = nullptr;
    out.kind = Json::Kind::kNumber;
    out.number = std::strtod(start, &end);
    // No characters consumed means that no number starts here; words such as true or null end up
    // here and are refused.
    if (end == start) return false;
    i_ += static_cast<size_t>(end - start);
    return true;
  }
  bool String(Json& out) {
    if (i_ >= s_.size() || s_[i_] != '"') return false;
    ++i_;
    out.kind = Json::Kind::kString;
    while (i_ < s_.size() && s_[i_] != '"') {
      // An escaped character is consumed together with its backslash, so an escaped quote never
      // reaches the loop's test and does not end the string.
      char c = s_[i_++];
      if (c == '\\') {
        if (i_ >= s_.size()) return false;
        const char e = s_[i_++];
        if (e == 'n') {
          c = '\n';
        } else if (e == 't') {
          c = '\t';
        } else if (e == 'u') {
          if (i_ + 4 > s_.size()) return false;
          c = static_cast<char>(std::strtol(s_.substr(i_, 4).c_str(), nullptr, 16));
          i_ += 4;
        } else {
          c = e;
        }
      }
      out.text += c;
    }
    // The loop also stops at the end of the text, where Take finds no quote and an unterminated
    // string fails.
    return Take('"');
  }

  const std::string& s_;
  size_t i_ = 0;
};

// Accepts whole numbers in the int32_t range: 7 passes, 7.5 does not. The range is tested before
// the cast, which is undefined for values outside it, and NaN fails the floor test because it is
// unequal to itself. out is unchanged on false.
bool Integer(const Json* value, int32_t& out) {
  if (!value || value->kind != Json::Kind::kNumber || value->number < INT32_MIN ||
      value->number > INT32_MAX || value->number != std::floor(value->number)) {
    return false;
  }
  out = static_cast<int32_t>(value->number);
  return true;
}

bool Real(const Json* value, double& out) {
  if (!value || value->kind != Json::Kind::kNumber) return false;
  out = value->number;
  return true;
}

}  // namespace

// Writes the file only after all records were read; without readable settings it returns false and
// creates nothing.
bool WriteSettingsJson(const std::string& path, IPluginOptions* tool, const std::string& toolName,
                       std::string& error) {
  // A plug-in hands its records out only while its page is open, so they are read
  // through the page, as for every other command.
  host::SettingList list;
  bool available = false;
  const host::Status status = host::ReadFilterSettings(tool, list, available);
  if (!status.ok || !available) {
    error = "--save: the tool gives no settings" + (status.ok ? "" : " (" + status.message + ")");
    return false;
  }
  const SettingValue* values = list.data();
  const uint32_t count = list.size();
  host::JsonWriter json;
  json.BeginObject().Key("tool").String(toolName).Key("settings").BeginArray();
  for (uint32_t i = 0; i < count; ++i) {
    const SettingValue& v = values[i];
    // These three keys go out for every record, and the reader requires them. An empty record has
    // nothing more, as the switch has no case for it.
    json.BeginObject().Key("type").Number(v.type).Key("continuous").Number(v.continuous);
    json.Key("enabled").Number(v.enabled);
    switch (v.type) {
      case kSettingInteger:
        json.Key("value").Number(v.integer.value).Key("minimum").Number(v.integer.minimum);
        json.Key("maximum").Number(v.integer.maximum);
        break;
      case kSettingSixIntegers:
        json.Key("values").BeginArray();
        for (int32_t n : v.six) json.Number(n);
        json.EndArray();
        break;
      case kSettingReal:
        json.Key("value").Real(v.real.value).Key("minimum").Real(v.real.minimum);
        json.Key("maximum").Real(v.real.maximum);
        break;
      case kSettingBytes:
      case kSettingText:
        // Stored in text form; on reading, the same text goes through SetSettingFromText.
        json.Key("value").String(host::SettingValueText(v));
        break;
    }
    json.EndObject();
  }
  json.EndArray().EndObject();
  return WriteTextFile(path, json.str() + "\n", error);
}

// On false, toolName and out may already have been changed, so callers should use them only after
// true.
bool ReadSettingsJson(const std::string& path, std::string& toolName, host::SettingList& out,
                      std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "--replay: cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  Json document;
  // Named on purpose: Reader refers to this string, and a temporary would be gone before parsing
  // starts.
  const std::string content = text.str();
  Reader reader(content);
  const Json* settings = nullptr;
  // The order counts: settings is looked up only once the document has parsed and proved to be an
  // object, and its kind is read only if it was found.
  if (!reader.Document(document) || document.kind != Json::Kind::kObject ||
      !(settings = document.Find("settings")) || settings->kind != Json::Kind::kArray) {
    error = "--replay: " + path + " is not a settings file written by kelvane draw --save";
    return false;
  }
  const Json* tool = document.Find("tool");
  // A missing or non-text tool name is no error here; the name just comes back empty.
  toolName = tool && tool->kind == Json::Kind::kString ? tool->text : "";
  // Records first with their types and ranges; byte and text values then go in as text.
  std::vector<SettingValue> records(settings->items.size());
  // Holds index and text until the list exists, since SetSettingFromText works on the list and not
  // on single records.
  std::vector<std::pair<size_t, std::string>> texts;
  for (size_t i = 0; i < records.size(); ++i) {
    const Json& item = settings->items[i];
    SettingValue& v = records[i];
    v = SettingValue{};
    int32_t type = 0, continuous = 0, enabled = 0;
    // Each test runs only if those before it passed, so type is compared with the known range only
    // after it was read.
    bool ok = item.kind == Json::Kind::kObject && Integer(item.Find("type"), type) &&
              Integer(item.Find("continuous"), continuous) &&
              Integer(item.Find("enabled"), enabled) && type >= kSettingEmpty &&
              type <= kSettingText;
    v.type = type;
    v.continuous = static_cast<uint16_t>(continuous);
    v.enabled = static_cast<uint16_t>(enabled);
    if (ok && type == kSettingInteger) {
      ok = Integer(item.Find("value"), v.integer.value) &&
           Integer(item.Find("minimum"), v.integer.minimum) &&
           Integer(item.Find("maximum"), v.integer.maximum);
    } else if (ok && type == kSettingSixIntegers) {
      const Json* six = item.Find("values");
      // Exactly six are required, which keeps the index in the loop below within both arrays.
      ok = six && six->kind == Json::Kind::kArray && six->items.size() == 6;
      for (int k = 0; ok && k < 6; ++k) ok = Integer(&six->items[k], v.six[k]);
    } else if (ok && type == kSettingReal) {
      ok = Real(item.Find("value"), v.real.value) && Real(item.Find("minimum"), v.real.minimum) &&
           Real(item.Find("maximum"), v.real.maximum);
    } else if (ok && (type == kSettingBytes || type == kSettingText)) {
      const Json* value = item.Find("value");
      ok = value && value->kind == Json::Kind::kString;
      if (ok) texts.emplace_back(i, value->text);
    }
    if (!ok) {
      error = "--replay: record " + std::to_string(i) + " of " + path + " cannot be read";
      return false;
    }
  }
  out = host::SettingList(records.data(), static_cast<uint32_t>(records.size()));
  for (const auto& [index, value] : texts) {
    // The empty guide brings no rows, so the record is addressed by its index alone and the text
    // is taken without a row's help.
    if (!host::SetSettingFromText(out, host::SettingGuide(), index, value, error)) {
      error = "--replay: record " + std::to_string(index) + ": " + error;
      return false;
    }
  }
  return true;
}

}  // namespace kelv::cli
