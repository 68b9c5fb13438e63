// Settings owned by the host.
#include "host/setting_list.h"

#include <algorithm>

namespace kelv::host {

// A null values makes an empty list, whatever count says. The records are copied first, pointers
// included, then the payloads those pointers lead to; Rebind finally points each record at the
// list's own copy.
SettingList::SettingList(const SettingValue* values, uint32_t count)
    : values_(values, values + (values ? count : 0)),
      bytes_(values_.size()),
      texts_(values_.size()) {
  for (size_t i = 0; i < values_.size(); ++i) {
    const SettingValue& v = values_[i];
    if (v.type == kSettingBytes && v.bytes.data && v.bytes.count > 0) {
      bytes_[i].assign(v.bytes.data, v.bytes.data + v.bytes.count);
    } else if (v.type == kSettingText && v.text.chars) {
      texts_[i].assign(v.text.chars, v.text.chars + v.text.count);
    }
  }
  Rebind();
}

// The copied records still point into other's payloads, so Rebind must run before the copy is
// used.
SettingList::SettingList(const SettingList& other)
    : values_(other.values_), bytes_(other.bytes_), texts_(other.texts_) {
  Rebind();
}

SettingList& SettingList::operator=(const SettingList& other) {
  if (this != &other) {
    values_ = other.values_;
    bytes_ = other.bytes_;
    texts_ = other.texts_;
    Rebind();
  }
  return *this;
}

void SettingList::SetSix(size_t index, const int32_t (&six)[6]) {
  std::copy(six, six + 6, values_[index].six);
}

// The record must already be of the text type: Rebind leaves records of other types alone.
void SettingList::SetText(size_t index, std::u16string text) {
  texts_[index] = std::move(text);
  Rebind();
}

void SettingList::SetBytes(size_t index, std::vector<uint8_t> bytes) {
  bytes_[index] = std::move(bytes);
  Rebind();
}

// The counts and pointers in values_ derive from bytes_ and texts_, so this must follow every
// change to those. Even moving a short string can change where its characters lie.
void SettingList::Rebind() {
  for (size_t i = 0; i < values_.size(); ++i) {
    SettingValue& v = values_[i];
    if (v.type == kSettingBytes) {
      v.bytes.count = static_cast<uint32_t>(bytes_[i].size());
      // An empty byte payload is a null pointer, while an empty text still points at a terminator.
      v.bytes.data = bytes_[i].empty() ? nullptr : bytes_[i].data();
    } else if (v.type == kSettingText) {
      v.text.count = static_cast<uint32_t>(texts_[i].size());
      v.text.chars = texts_[i].data();  // null-terminated by std::u16string
    }
  }
}

}  // namespace kelv::host
