// The grid of the demo's drawing sheets.
#include "cli/cell_sheet.h"

#include <sys/stat.h>

#include <cerrno>

#include "cli/command.h"
#include "cli/draw_support.h"
#include "host/plugin_catalog.h"
#include "server/interface_ids.h"

namespace kelv::cli {

namespace {

// Lays equal picture cells out on a grid and keeps a text legend in step with it. The constructor
// fixes the sheet's size from the cell count, Place copies one cell and appends its legend line,
// and Write saves both under one stem. The constructor and Place share this margin, so cell
// positions and sheet size agree.
constexpr int32_t kMargin = 8;

}  // namespace

bool PrepareSheetFolder(const std::string& folder, std::string& error) {
  // A folder left by an earlier run is accepted. mkdir creates only the last part of the path, so
  // the parent must exist.
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot create " + folder;
    return false;
  }
  const host::Status registered = host::EnsurePluginsRegistered();
  if (!registered.ok) {
    error = registered.message;
    return false;
  }
  return true;
}

bool MakeRoundBrush(host::ComPtr<IPluginOptions>& brush, std::string& error) {
  std::string name;
  const host::Status made = CreateKind("TALIX.BMPRoundPF", host::PluginKindName::kBrush,
                                       IID_IBitmapPixelFilter, 0x10, brush, name);
  if (!made.ok) error = made.message;
  return made.ok;
}

// Rows are rounded up so that a partly filled last row gets its space: 7 cells in 3 columns give
// (7 + 2) / 3 = 3 rows. columns must not be zero.
CellSheet::CellSheet(int32_t cellWidth, int32_t cellHeight, int32_t columns, int32_t count)
    : cellWidth_(cellWidth),
      cellHeight_(cellHeight),
      columns_(columns),
      sheet_(kMargin + columns * (cellWidth + kMargin),
             kMargin + (count + columns - 1) / columns * (cellHeight + kMargin),
             Pixel64{61680, 61680, 61680, 65535}) {}

void CellSheet::Place(int32_t index, const host::Image& cell, const std::string& label) {
  const int32_t left = kMargin + (index % columns_) * (cellWidth_ + kMargin);
  const int32_t top = kMargin + (index / columns_) * (cellHeight_ + kMargin);
  for (int32_t y = 0; y < cellHeight_; ++y) {
    for (int32_t x = 0; x < cellWidth_; ++x) sheet_.at(left + x, top + y) = cell.at(x, y);
  }
  // The legend counts rows and columns from 1: with 3 columns, index 4 is row 2, column 2.
  legend_ += "row " + std::to_string(index / columns_ + 1) + ", column " +
             std::to_string(index % columns_ + 1) + ": " + label + "\n";
}

bool CellSheet::Write(const std::string& stem, std::string& error) const {
  return host::WritePngImage(stem + ".png", sheet_, error) &&
         WriteTextFile(stem + ".txt", legend_, error);
}

}  // namespace kelv::cli
