// Pictures read with the system's own libraries, libpng and libjpeg-turbo, without
// the plug-ins: how other programs see the files the filters write.
#pragma once

#include <string>

#include "host/image.h"

namespace kelv::host {

// Any PNG at full precision: 16-bit samples stay 16-bit, 8-bit ones are widened (x 257);
// palettes and tRNS become colours and alpha; gamma is not applied. false with a reason.
bool ReadPngWithLibpng(const std::string& path, Image& out, std::string& error);

// A JPEG decoded by libjpeg-turbo with its default settings (colour or gray); opaque.
bool ReadJpegWithLibjpeg(const std::string& path, Image& out, std::string& error);

}  // namespace kelv::host
