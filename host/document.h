// The host's document: frames x layers of host images with the sizes, durations, names,
// layer properties, resolution and flags that the file filters exchange.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/image.h"
#include "host/plugin_catalog.h"
#include "server/file_records.h"

namespace kelv::host {

// The duration file filters report for a single picture: 0.1 s.
constexpr int64_t kSinglePictureDuration = 100000000;

// The properties of one layer as LayerInfo carries them. The host keeps the numeric
// fields as they come and hands them back unchanged; the defaults are what filters that
// know nothing about layers report.
struct LayerProperties {
  std::u16string name;
  int32_t field80 = 1;
  int32_t field84 = 10;
  int16_t field88 = -1;
  int32_t field90 = 0;
  int32_t field94 = 0;
  int16_t field98 = 0;
  int32_t field100 = 0;

  bool operator==(const LayerProperties&) const = default;
};

LayerProperties FromLayerInfo(const LayerInfo& info);
// The record with the name cut to 39 characters and the 40th set to 0.
LayerInfo ToLayerInfo(const LayerProperties& properties);

struct Frame {
  int64_t duration = kSinglePictureDuration;  // nanoseconds
  std::u16string name;
  std::vector<Image> layers;  // one image per layer, layer 0 at the bottom
};

// Document flags of DocumentInfo.
constexpr int32_t kDocumentSeveralFrames = 0x01;
constexpr int32_t kDocumentFixedRate = 0x10;

struct Document {
  int32_t width = 0;
  int32_t height = 0;
  int32_t dpiX = 75;
  int32_t dpiY = 75;
  int32_t firstFrame = 0;
  int64_t frameDuration = 0;  // nanoseconds, movies with a fixed rate; 0 otherwise
  int32_t flags = 0;
  int32_t documentClass = 1;  // 1 single picture, 2 animation or movie
  // The BufferFormat the pixels came in (what GetInfo reports for the document).
  int32_t sourceFormat = kBufferBGRA64;
  int32_t sourcePaletteColors = 0;
  // What transparency becomes where a format has none (transparency mode 1).
  Pixel64 background{65535, 65535, 65535, 65535};
  std::vector<LayerProperties> layers;
  std::vector<Frame> frames;

  int32_t frameCount() const { return static_cast<int32_t>(frames.size()); }
  int32_t layerCount() const { return static_cast<int32_t>(layers.size()); }

  // One frame of one layer holding the image (moved in where the caller lets it go).
  static Document SinglePicture(Image image);
  // Everything but the frames (and so without the pixels).
  Document PropertiesOnly() const;
  // Adds a frame of blank (transparent) layers; returns it.
  Frame& AddFrame(int64_t duration = kSinglePictureDuration);

  // Frames, layers and image sizes agree; an error names what does not.
  Status Validate() const;
  // The layers of one frame composited bottom to top (source over, straight alpha). On a
  // document about to go, the bottom layer is taken over instead of copied.
  Image Composite(int32_t frame) const&;
  Image Composite(int32_t frame) &&;
};

// Draws top over bottom (source over) with straight alpha.
void CompositeOver(Image& bottom, const Image& top);

// Physical size in nanometres: pixels x 25,400,000 / dpi (75 dpi when dpi is 0).
int64_t PhysicalSize(int32_t pixels, int32_t dpi);

}  // namespace kelv::host
