// The AVI part of `kelvane inspect`: every stream of the movie (type, codec, frame size,
// rate, length, audio format) and the frame timing of its video.
#pragma once

#include <string>

#include "host/json_writer.h"

namespace kelv::cli {

// Appends an "AVI:" section for a movie file (nothing for other files).
void AddAviText(const std::string& path, std::string& text);
// Adds an "avi" key for a movie file to the open JSON object.
void AddAviJson(const std::string& path, host::JsonWriter& json);

// Why the import filter could not read the movie at path, as "; " and a reason (a file
// cut short, no video stream, a video stream without frames, frames of an absurd size);
// empty when path is no movie or there is nothing to add.
std::string MovieRefusalNote(const std::string& path);

}  // namespace kelv::cli
