// The GIF part of `kelvane inspect`: looping, and per frame the delay, disposal,
// transparency and rectangle the file holds.
#pragma once

#include <string>

#include "host/json_writer.h"

namespace kelv::cli {

// Appends a "GIF:" section for a GIF file (nothing for other files).
void AddGifText(const std::string& path, std::string& text);
// Adds a "gif" key for a GIF file to the open JSON object.
void AddGifJson(const std::string& path, host::JsonWriter& json);

}  // namespace kelv::cli
