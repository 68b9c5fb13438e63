// The demo's drawing sheets: equal cells in rows on a grey ground, each listed in a
// legend line "row R, column C: ...", written as NAME.png and NAME.txt.
#pragma once

#include <cstdint>
#include <string>

#include "host/com_ptr.h"
#include "host/image.h"
#include "server/plugin_interfaces.h"

namespace kelv::cli {

// Creates folder when it is missing and makes sure the plug-ins are registered;
// false (and a message) when either fails.
bool PrepareSheetFolder(const std::string& folder, std::string& error);

// The round brush the sheets' tools paint with, at its own settings.
bool MakeRoundBrush(host::ComPtr<IPluginOptions>& brush, std::string& error);

class CellSheet {
 public:
  CellSheet(int32_t cellWidth, int32_t cellHeight, int32_t columns, int32_t count);

  // Copies cell (cellWidth by cellHeight) into place index and lists it as label.
  void Place(int32_t index, const host::Image& cell, const std::string& label);

  // Writes the sheet to stem + ".png" and its legend to stem + ".txt".
  bool Write(const std::string& stem, std::string& error) const;

 private:
  int32_t cellWidth_, cellHeight_, columns_;
  host::Image sheet_;
  std::string legend_;
};

}  // namespace kelv::cli
