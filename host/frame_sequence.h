// Animations as numbered pictures: a path with a printf-style number ("frame%03d.png")
// names one file per frame, numbered from 0 (or from 1 when there is no file 0).
#pragma once

#include <string>

#include "host/file_conversion.h"

namespace kelv::host {

// Whether path holds one "%d" or "%0Nd" (N up to 9); "%%" stands for a percent sign.
bool IsFramePattern(const std::string& path);
// The path of frame number n of pattern.
std::string FramePath(const std::string& pattern, int n);

// Reads the numbered files of pattern as the frames of one document: every file one
// picture of the first file's size, each frame lasting 0.1 s.
Status ImportFrameSequence(const std::string& pattern, const ImportOptions& options, Document& out,
                           ConvertReport* report = nullptr);
// Writes every frame of document (its layers composited) to a file of pattern, with
// the filter of the pattern's extension and its own settings changed by options.
Status ExportFrameSequence(const Document& document, const std::string& pattern,
                           const ConvertOptions& options, ConvertReport* report = nullptr);

// ConvertFile where either side may be a pattern.
Status ConvertFrames(const std::string& in, const std::string& out, const ConvertOptions& options,
                     ConvertReport& report);

}  // namespace kelv::host
