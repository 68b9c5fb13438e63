// A folder as the numbered pictures of one animation: read, it holds files named
// PREFIX<number>.EXT (frame-0001.png, out7.png, ...); written, it receives
// frame-0000.png, frame-0001.png and so on.
#pragma once

#include <string>

#include "host/plugin_catalog.h"

namespace kelv::host {

// The name pattern a folder is written with.
inline constexpr char kFolderFramePattern[] = "frame-%04d.png";

// Whether path names a folder of frames to read: an existing directory, or a path
// ending in '/'.
bool IsFrameFolder(const std::string& path);

// The numbered-picture pattern (host/frame_sequence.h) of the folder path. For reading,
// the largest family of files in it that share a prefix and an extension around a
// number ("%0Nd" when every number has N digits, else "%d"); an error when it has none.
// For writing, path/kFolderFramePattern, the folder made when it is missing.
Status FolderFramePattern(const std::string& path, bool writing, std::string& pattern);

// Replaces in and out by their patterns where they name folders of frames: in when it
// is one to read, out only when it ends in '/' (a folder named without it is a file name
// without an extension, as before).
Status ResolveFrameFolders(std::string& in, std::string& out);

}  // namespace kelv::host
