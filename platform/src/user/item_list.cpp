// The string list of list boxes and combo boxes.
#include "user/item_list.h"

#include <strings.h>

#include <cstring>

namespace kelv::user {

int ItemList::Add(const char* text, bool sorted) {
  std::string t = text ? text : "";
  size_t at = items_.size();
  if (sorted) {
    // The scan passes equal items, so a new one goes behind them. Adding "pear" to "apple", "Pear"
    // passes both and lands at index 2.
    at = 0;
    while (at < items_.size() && strcasecmp(items_[at].text.c_str(), t.c_str()) <= 0) ++at;
  }
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Item{t, 0});
  return static_cast<int>(at);
}

int ItemList::Insert(int index, const char* text) {
  if (index < -1 || index > Count()) return -1;
  // Both -1 and Count() append.
  size_t at = index == -1 ? items_.size() : static_cast<size_t>(index);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Item{text ? text : "", 0});
  return static_cast<int>(at);
}

int ItemList::Remove(int index) {
  if (!Valid(index)) return -1;
  items_.erase(items_.begin() + index);
  return Count();
}

int ItemList::Find(int start, const char* text, bool exact) const {
  if (!text || items_.empty()) return -1;
  int n = Count();
  // All items are tried and start itself comes last: with 3 items and start 1 the order is 2, 0,
  // 1. An empty text matches the first item tried unless exact is set.
  int first = (start < -1 || start >= n) ? 0 : start + 1;
  size_t len = std::strlen(text);
  for (int k = 0; k < n; ++k) {
    int i = (first + k) % n;
    const std::string& t = items_[static_cast<size_t>(i)].text;
    bool match = exact ? strcasecmp(t.c_str(), text) == 0
                       : (t.size() >= len && strncasecmp(t.c_str(), text, len) == 0);
    if (match) return i;
  }
  return -1;
}

LRESULT ItemList::CopyText(int index, char* out) const {
  if (!Valid(index) || !out) return -1;
  const std::string& t = At(index).text;
  // out must have room for TextLength plus one byte, as its size is not known here.
  std::memcpy(out, t.c_str(), t.size() + 1);
  return static_cast<LRESULT>(t.size());
}

LRESULT ItemList::TextLength(int index) const {
  return Valid(index) ? static_cast<LRESULT>(At(index).text.size()) : -1;
}

LRESULT ItemList::Data(int index) const {
  // Stored data may itself be -1, so that answer alone does not prove a bad index.
  return Valid(index) ? At(index).data : -1;
}

LRESULT ItemList::SetData(int index, LRESULT data) {
  if (!Valid(index)) return -1;
  At(index).data = data;
  return TRUE;
}

}  // namespace kelv::user
