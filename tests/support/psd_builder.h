// Layered picture files made in memory for tests: header, colour mode data, layer records
// with their channels, and a merged image, each part open to being made wrong on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv::test {

struct PsdChannelSpec {
  int16_t id = 0;
  uint16_t compression = 0;
  std::vector<uint8_t> data;  // what follows the compression word
  // Added to the length the channel list states (to lie about it).
  int64_t lengthDelta = 0;
};

struct PsdLayerSpec {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<PsdChannelSpec> channels;
  uint8_t opacity = 255;
  uint8_t flags = 0;
  std::string name;
  bool hasMask = false;
  int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
  std::u16string unicodeName;  // written as a "luni" block when not empty
};

struct PsdSpec {
  uint16_t version = 1;
  uint16_t channels = 3;
  uint32_t width = 1;
  uint32_t height = 1;
  uint16_t depth = 8;
  uint16_t mode = 3;
  std::vector<uint8_t> colorModeData;
  std::vector<PsdLayerSpec> layers;
  bool withLayerSection = true;  // false: section length 0
  bool negativeCount = false;
  int32_t countOverride = -1;  // the stored count when not negative
  uint16_t mergedCompression = 0;
  std::vector<uint8_t> merged;  // what follows the merged image's compression word
};

inline void PutBe16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void PutBe32(std::vector<uint8_t>& b, uint32_t v) {
  PutBe16(b, v >> 16);
  PutBe16(b, v & 0xFFFF);
}
inline void PutBytes(std::vector<uint8_t>& b, const std::vector<uint8_t>& more) {
  b.insert(b.end(), more.begin(), more.end());
}

// Rows as PackBits: the u16 byte count of every row, then each row as literal runs of at
// most 128 bytes.
inline std::vector<uint8_t> PackRows(const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<std::vector<uint8_t>> packed;
  for (const std::vector<uint8_t>& row : rows) {
    std::vector<uint8_t> p;
    for (size_t i = 0; i < row.size(); i += 128) {
      const size_t n = std::min<size_t>(128, row.size() - i);
      p.push_back(static_cast<uint8_t>(n - 1));
      p.insert(p.end(), row.begin() + static_cast<long>(i), row.begin() + static_cast<long>(i + n));
    }
    packed.push_back(p);
  }
  std::vector<uint8_t> out;
  for (const std::vector<uint8_t>& p : packed) PutBe16(out, static_cast<uint32_t>(p.size()));
  for (const std::vector<uint8_t>& p : packed) PutBytes(out, p);
  return out;
}

// A plane of rows x columns samples all of one value, raw (depth 8 or 16).
inline std::vector<uint8_t> SolidPlane(uint32_t rows, uint32_t columns, uint16_t value,
                                       uint16_t depth = 8) {
  std::vector<uint8_t> out;
  for (uint64_t i = 0; i < uint64_t{rows} * columns; ++i) {
    if (depth == 16) {
      PutBe16(out, value);
    } else {
      out.push_back(static_cast<uint8_t>(value));
    }
  }
  return out;
}

inline std::vector<uint8_t> BuildPsd(const PsdSpec& spec) {
  std::vector<uint8_t> b = {'8', 'B', 'P', 'S'};
  PutBe16(b, spec.version);
  b.insert(b.end(), 6, 0);
  PutBe16(b, spec.channels);
  PutBe32(b, spec.height);
  PutBe32(b, spec.width);
  PutBe16(b, spec.depth);
  PutBe16(b, spec.mode);
  PutBe32(b, static_cast<uint32_t>(spec.colorModeData.size()));
  PutBytes(b, spec.colorModeData);
  PutBe32(b, 0);  // image resources

  std::vector<uint8_t> info;
  const int32_t count =
      spec.countOverride >= 0 ? spec.countOverride : static_cast<int32_t>(spec.layers.size());
  PutBe16(info, static_cast<uint16_t>(spec.negativeCount ? -count : count));
  for (const PsdLayerSpec& l : spec.layers) {
    PutBe32(info, static_cast<uint32_t>(l.top));
    PutBe32(info, static_cast<uint32_t>(l.left));
    PutBe32(info, static_cast<uint32_t>(l.bottom));
    PutBe32(info, static_cast<uint32_t>(l.right));
    PutBe16(info, static_cast<uint32_t>(l.channels.size()));
    for (const PsdChannelSpec& c : l.channels) {
      PutBe16(info, static_cast<uint16_t>(c.id));
      PutBe32(info, static_cast<uint32_t>(static_cast<int64_t>(c.data.size()) + 2 + c.lengthDelta));
    }
    PutBytes(info, {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', l.opacity, 0, l.flags, 0});
    std::vector<uint8_t> extra;
    if (l.hasMask) {
      PutBe32(extra, 20);
      PutBe32(extra, static_cast<uint32_t>(l.maskTop));
      PutBe32(extra, static_cast<uint32_t>(l.maskLeft));
      PutBe32(extra, static_cast<uint32_t>(l.maskBottom));
      PutBe32(extra, static_cast<uint32_t>(l.maskRight));
      PutBytes(extra, {0, 0, 0, 0});
    } else {
      PutBe32(extra, 0);
    }
    PutBe32(extra, 0);  // blending ranges
    extra.push_back(static_cast<uint8_t>(l.name.size()));
    extra.insert(extra.end(), l.name.begin(), l.name.end());
    // Everything before the name is a multiple of 4 bytes long.
    while (extra.size() % 4 != 0) extra.push_back(0);
    if (!l.unicodeName.empty()) {
      PutBytes(extra, {'8', 'B', 'I', 'M', 'l', 'u', 'n', 'i'});
      PutBe32(extra, static_cast<uint32_t>(4 + 2 * l.unicodeName.size()));
      PutBe32(extra, static_cast<uint32_t>(l.unicodeName.size()));
      for (char16_t c : l.unicodeName) PutBe16(extra, c);
    }
    PutBe32(info, static_cast<uint32_t>(extra.size()));
    PutBytes(info, extra);
  }
  for (const PsdLayerSpec& l : spec.layers) {
    for (const PsdChannelSpec& c : l.channels) {
      PutBe16(info, c.compression);
      PutBytes(info, c.data);
    }
  }
  if (!spec.withLayerSection) {
    PutBe32(b, 0);
  } else {
    PutBe32(b, static_cast<uint32_t>(info.size() + 4));
    PutBe32(b, static_cast<uint32_t>(info.size()));
    PutBytes(b, info);
  }
  PutBe16(b, spec.mergedCompression);
  PutBytes(b, spec.merged);
  return b;
}

}  // namespace kelv::test
