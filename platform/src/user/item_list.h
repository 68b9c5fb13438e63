// The list of strings with item data behind list boxes and combo boxes.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

namespace kelv::user {

class ItemList {
 public:
  struct Item {
    std::string text;
    LRESULT data = 0;
  };

  // Adds text in sorted order (case-insensitive, after equal items) or at the end.
  int Add(const char* text, bool sorted);
  // Inserts at index (-1: at the end); -1 when index is past the end.
  int Insert(int index, const char* text);
  // Removes an item and returns the count left, -1 for a bad index.
  int Remove(int index);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  Item& At(int index) { return items_[static_cast<size_t>(index)]; }
  const Item& At(int index) const { return items_[static_cast<size_t>(index)]; }
  // The first item after start (-1: from the first, wrapping around) whose text
  // equals text (exact) or begins with it, ignoring case; -1 when none.
  int Find(int start, const char* text, bool exact) const;

  // The answers of the item messages list boxes and combo boxes share, -1 (LB_ERR,
  // CB_ERR) for an index that names no item. CopyText (LB_GETTEXT, CB_GETLBTEXT) copies
  // the text with its terminating zero into out and returns its length; TextLength
  // (LB_GETTEXTLEN, CB_GETLBTEXTLEN); Data and SetData (LB_/CB_GETITEMDATA and
  // LB_/CB_SETITEMDATA, which answers TRUE).
  LRESULT CopyText(int index, char* out) const;
  LRESULT TextLength(int index) const;
  LRESULT Data(int index) const;
  LRESULT SetData(int index, LRESULT data);

  // Where the selected index goes when an item is inserted at index, or removed from
  // there (-1 when the selected item is the one removed).
  static int SelectionAfterInsert(int selected, int index) {
    return selected >= index ? selected + 1 : selected;
  }
  static int SelectionAfterRemove(int selected, int index) {
    if (selected == index) return -1;
    return selected > index ? selected - 1 : selected;
  }

 private:
  std::vector<Item> items_;
};

}  // namespace kelv::user
