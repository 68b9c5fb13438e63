// The layer records of layered picture files read directly, without the plug-ins: what a
// layer list shows beyond the names the import filter hands over (rectangles, opacity,
// visibility), and the notes on what the filter leaves transparent.
#pragma once

#include <string>
#include <vector>

#include "fileformats/psd/psd_document.h"

namespace kelv::host {

// True for the files whose layer records this reads (by extension).
bool HasLayerRecords(const std::string& path);

// Reads the structure of path; false with a reason.
bool ReadLayerRecords(const std::string& path, psd::Document& out, std::string& error);

// The notes of the structure of path, prefixed "layer records: "; none for other files.
std::vector<std::string> LayerRecordNotes(const std::string& path);

// One line per layer: index, rectangle, size, opacity, visibility and name.
std::vector<std::string> LayerRecordLines(const psd::Document& document);

}  // namespace kelv::host
