// The structure of a layered picture file.
#include "fileformats/psd/psd_document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kelv::psd {

bool MemorySource::ReadAt(uint64_t offset, void* data, size_t size) {
  // The offset is tested first so that the subtraction cannot wrap, and offset + size is never
  // formed because that sum could. Reading zero bytes at the very end succeeds.
  if (offset > size_ || size > size_ - offset) return false;
  if (size) std::memcpy(data, data_ + offset, size);
  return true;
}

std::u16string Layer::DisplayName() const {
  if (!title.empty()) return title;
  std::u16string wide;
  // The byte passes through uint8_t so that values above 0x7F are not sign-extended: 0xE9 becomes
  // U+00E9 and not U+FFE9.
  for (char c : name) wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
  return wide;
}

const char* StatusText(Status status) {
  switch (status) {
    case Status::kOk:
      return "ok";
    case Status::kReadError:
      return "the file is shorter than its header";
    case Status::kNotPsd:
      return "the file does not start with 8BPS";
    case Status::kUnsupportedVersion:
      return "only version 1 files are read (version 2 is the large-document variant)";
    case Status::kBadSize:
      return "width or height outside 1..30000";
    case Status::kBadChannels:
      return "channel count outside 1..56";
  }
  return "unknown status";
}

namespace {

// Fixed part of a layer record before the channel list, and after it up to the
// extra-data length: rectangle and channel count; blend signature and key, opacity,
// clipping, flags, filler, extra-data length.
constexpr uint32_t kRecordHead = 18;
constexpr uint32_t kRecordTail = 16;
// A 2-byte id and a 4-byte data length.
constexpr uint32_t kChannelEntry = 6;
constexpr uint32_t kMaskRectBytes = 16;

// A bounded cursor over one section of the file.
class Reader {
 public:
  Reader(Source& source, uint64_t position, uint64_t end)
      : source_(source), position_(position), end_(end) {}

  uint64_t position() const { return position_; }
  uint64_t end() const { return end_; }
  // Seek may leave the position beyond the end; the first comparison then answers false before the
  // subtraction could wrap.
  bool Has(uint64_t bytes) const { return position_ <= end_ && bytes <= end_ - position_; }
  // The position moves only after a successful read, so a failed call leaves the cursor where it
  // was.
  bool Bytes(void* out, size_t bytes) {
    if (!Has(bytes) || !source_.ReadAt(position_, out, bytes)) return false;
    position_ += bytes;
    return true;
  }
  bool U8(uint8_t& out) { return Bytes(&out, 1); }
  bool U16(uint16_t& out) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    out = ReadU16(b);
    return true;
  }
  bool U32(uint32_t& out) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    out = ReadU32(b);
    return true;
  }
  bool I32(int32_t& out) {
    uint32_t v = 0;
    if (!U32(v)) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  bool RectAt(Rect& r) { return I32(r.top) && I32(r.left) && I32(r.bottom) && I32(r.right); }
  // Nothing is checked here: a target past the end is allowed and makes the next Has or Bytes
  // fail, which callers use to skip by a length taken from the file.
  void Seek(uint64_t position) { position_ = position; }

 private:
  Source& source_;
  uint64_t position_;
  uint64_t end_;
};

// UTF-8 of a UTF-16 name, for the notes; unpaired surrogates become U+FFFD.
std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment inside the
      // expression consumes the second half, so the loop does not meet it again as an unpaired
      // one.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string LayerLabel(size_t index, const Layer& layer) {
  std::string label = "layer " + std::to_string(index);
  if (!layer.name.empty() || !layer.title.empty()) {
    label += " (\"" + Utf8(layer.DisplayName()) + "\")";
  }
  return label;
}

// Ids a colour mode places; others are passed over.
bool PlacesChannel(uint16_t mode, int16_t id) {
  // These two are placed whatever the colour mode, even in the modes for which the switch accepts
  // no colour channel.
  if (id == kChannelTransparency || id == kChannelUserMask) return true;
  switch (mode) {
    case kModeGrayscale:
      return id == 0;
    case kModeRgb:
      return id >= 0 && id <= 2;
    case kModeCmyk:
      return id >= 0 && id <= 3;
    default:
      return false;
  }
}

// The Unicode name block ("luni"): a count of UTF-16 big-endian characters.
void ReadUnicodeName(Reader& block, std::u16string& out) {
  uint32_t count = 0;
  // The count is widened before doubling, since 0x80000000 x 2 would be 0 in 32 bits and pass the
  // test. On failure the title stays as it was.
  if (!block.U32(count) || !block.Has(uint64_t{count} * 2)) return;
  std::u16string name;
  for (uint32_t i = 0; i < count; ++i) {
    // Starting from 0 makes a failed read end the name just as a terminating zero does.
    uint16_t c = 0;
    block.U16(c);
    if (c == 0) break;
    name.push_back(static_cast<char16_t>(c));
  }
  out = std::move(name);
}

// Mask, blending ranges, name and the tagged blocks of one record's extra data.
void ReadExtraData(Reader& extra, Layer& layer) {
  uint32_t maskLength = 0;
  if (!extra.U32(maskLength)) return;
  const uint64_t maskStart = extra.position();
  // The rectangle is taken from the first 16 bytes; a shorter mask block leaves the layer without
  // a mask.
  if (maskLength >= kMaskRectBytes && extra.Has(maskLength)) {
    layer.hasMask = extra.RectAt(layer.mask);
  }
  // Seeking from the start of the block passes over whatever follows the rectangle. With a length
  // that runs past the record, the next U32 fails and the rest of the extra data is left unread.
  extra.Seek(maskStart + maskLength);
  uint32_t rangesLength = 0;
  if (!extra.U32(rangesLength) || !extra.Has(rangesLength)) return;
  extra.Seek(extra.position() + rangesLength);
  uint8_t nameLength = 0;
  if (!extra.U8(nameLength)) return;
  // The length is a single byte, at most 255, so the buffer holds any name.
  char name[256];
  if (!extra.Bytes(name, nameLength)) return;
  layer.name.assign(name, nameLength);
  // Length byte and characters take a multiple of 4 bytes.
  const uint32_t padded = (uint32_t{nameLength} + 1 + 3) & ~3u;
  // For a 5-character name padded is 8, and 8 - 1 - 5 = 2 filler bytes are skipped. An empty name
  // still takes 4 bytes, so 3 are skipped.
  extra.Seek(extra.position() + (padded - 1 - nameLength));
  // Twelve bytes are the signature, key and length that open each tagged block.
  while (extra.Has(12)) {
    char signature[4];
    char key[4];
    uint32_t length = 0;
    if (!extra.Bytes(signature, 4) || !extra.Bytes(key, 4) || !extra.U32(length)) return;
    if (std::memcmp(signature, "8BIM", 4) != 0 && std::memcmp(signature, "8B64", 4) != 0) return;
    if (!extra.Has(length)) return;
    const uint64_t next = extra.position() + length;
    if (std::memcmp(key, "luni", 4) == 0) {
      Reader block(extra);
      ReadUnicodeName(block, layer.title);
    }
    // The absolute position, fixed before the block was parsed, steps over blocks with other keys
    // and over any part of the name block left unread.
    extra.Seek(next);
  }
}

// Why a channel's data cannot fill its rectangle, or empty when it can: raw rows must all
// be there, and run-length rows need their counts and the bytes the counts add up to.
std::string CheckChannelData(Source& source, const Header& header, const Layer& layer,
                             const Channel& c) {
  // The user mask has its own rectangle, apart from the layer's. Without one it counts as empty
  // and needs no data.
  const Rect rect = c.id == kChannelUserMask ? (layer.hasMask ? layer.mask : Rect{}) : layer.rect;
  const uint64_t rows = rect.Rows();
  const uint64_t rowBytes = uint64_t{rect.Columns()} * (header.depth == 16 ? 2 : 1);
  // The length includes the 2-byte compression word. The caller calls this only for channels
  // marked present, whose length is at least 2, so this cannot wrap.
  const uint64_t data = c.length - 2;
  const std::string channel = "channel " + std::to_string(c.id);
  // This has to come before the division by rows below.
  if (rect.Empty()) return {};
  if (c.compression == kCompressionRaw) {
    // Dividing avoids a product of sizes from the file. With 10 rows of 100 bytes and 999 bytes of
    // data, 999 / 10 = 99 is less than 100, so the channel is short.
    if (rowBytes > data / rows) return "the data of " + channel + " is shorter than its rectangle";
    return {};
  }
  // Each row has a 2-byte count. Testing this before the vector is made keeps its size within the
  // channel's own data length, whatever the rectangle claims.
  if (rows > data / 2) return "the row counts of " + channel + " are not all there";
  std::vector<uint8_t> counts(rows * 2);
  if (!source.ReadAt(c.offset + 2, counts.data(), counts.size())) {
    return "the row counts of " + channel + " cannot be read";
  }
  uint64_t total = 0;
  for (size_t r = 0; r < counts.size(); r += 2) total += ReadU16(&counts[r]);
  // The test above ensures rows * 2 does not exceed data. With 3 rows and 20 bytes of data, the
  // counts take 6 and the packed rows may add up to 14.
  if (total > data - rows * 2) return "the rows of " + channel + " run past its data";
  return {};
}

// Layer records from the layer information, then where each channel's data lies.
void ReadLayers(Source& source, Reader& info, Document& out) {
  uint16_t rawCount = 0;
  if (!info.U16(rawCount)) return;
  // A negative count says the merged image's first alpha channel is its transparency;
  // the layers are the same.
  const int32_t count = std::abs(static_cast<int32_t>(static_cast<int16_t>(rawCount)));
  std::vector<Layer> layers;
  // A stored count of 0xFFFD is -3 and gives three passes. A record that does not fit ends the
  // loop, and the layers already collected are kept.
  for (int32_t k = 0; k < count; ++k) {
    Layer layer;
    uint16_t channels = 0;
    if (!info.Has(kRecordHead) || !info.RectAt(layer.rect) || !info.U16(channels)) {
      out.notes.push_back("the layer records stop after " + std::to_string(k) + " of " +
                          std::to_string(count) + "; the rest of the file is not there");
      break;
    }
    // This covers the channel list and the fixed fields after it in one test, which is why the
    // reads down to the extra-data length do not check their results.
    if (channels > kMaxChannels || !info.Has(uint64_t{channels} * kChannelEntry + kRecordTail)) {
      out.notes.push_back("layer " + std::to_string(k) + " lists " + std::to_string(channels) +
                          " channels that the file cannot hold; it and the layers after it "
                          "are not read");
      break;
    }
    layer.channels.resize(channels);
    for (Channel& c : layer.channels) {
      uint16_t id = 0;
      uint32_t length = 0;
      info.U16(id);
      info.U32(length);
      // Ids are signed: a stored 0xFFFF becomes -1.
      c.id = static_cast<int16_t>(id);
      c.length = length;
    }
    char signature[4];
    uint8_t filler = 0;
    uint32_t extraLength = 0;
    info.Bytes(signature, 4);
    info.Bytes(layer.blendMode, 4);
    info.U8(layer.opacity);
    info.U8(layer.clipping);
    info.U8(layer.flags);
    info.U8(filler);
    info.U32(extraLength);
    if (!info.Has(extraLength)) {
      out.notes.push_back("the extra data of layer " + std::to_string(k) +
                          " runs past its section; it and the layers after it are not read");
      break;
    }
    const uint64_t next = info.position() + extraLength;
    // The extra data gets its own cursor, bounded by this record, because ReadExtraData may return
    // early at any point. The records stay in step since info then seeks to next regardless.
    Reader extra(source, info.position(), next);
    ReadExtraData(extra, layer);
    info.Seek(next);
    layers.push_back(std::move(layer));
  }

  // Each channel's data follows the previous one's by the length the list gives.
  uint64_t position = info.position();
  for (size_t k = 0; k < layers.size(); ++k) {
    Layer& layer = layers[k];
    for (Channel& c : layer.channels) {
      // Offsets accumulate over all channels in list order, including ones that are not placed or
      // not present. From position 1000, lengths 52 and 102 put the channels at 1000 and 1052 and
      // the next layer's first channel at 1154.
      c.offset = position;
      position += c.length;
      Reader data(source, c.offset, info.end());
      // The order matters: the length must cover the compression word and the whole extent must
      // lie within the layer information before that word is read.
      c.present = c.length >= 2 && data.Has(c.length) && data.U16(c.compression);
      // Channels the mode does not place cannot make a layer unreadable. Once a reason is recorded
      // it is kept, so the note names the first channel that failed, while later channels still
      // get their offsets.
      if (!PlacesChannel(out.header.mode, c.id) || !layer.unreadable.empty()) continue;
      if (!c.present) {
        layer.unreadable = "the data of channel " + std::to_string(c.id) + " is not in the file";
      } else if (c.compression != kCompressionRaw && c.compression != kCompressionPackBits) {
        layer.unreadable =
            "channel " + std::to_string(c.id) + " uses compression " +
            std::to_string(c.compression) +
            (c.compression == kCompressionZip || c.compression == kCompressionZipPredicted
                 ? " (ZIP)"
                 : "") +
            ", which is not read";
      } else {
        layer.unreadable = CheckChannelData(source, out.header, layer, c);
      }
    }
    if (!layer.unreadable.empty()) {
      out.notes.push_back(LayerLabel(k, layer) + ": " + layer.unreadable +
                          "; the layer is delivered transparent");
    }
  }
  // Unreadable layers stay in the list, so the indices in the notes match it.
  out.layers = std::move(layers);
}

// Says so when the layers sit in a tagged block after the global mask information.
void NoteLayerBlocks(Source& source, const Reader& at, uint64_t end, Document& out) {
  Reader blocks(source, at.position(), end);
  uint32_t globalMask = 0;
  if (!blocks.U32(globalMask) || !blocks.Has(globalMask)) return;
  blocks.Seek(blocks.position() + globalMask);
  while (blocks.Has(12)) {
    char signature[4];
    // The fifth byte stays zero and terminates the key when it is appended to the note.
    char key[5] = {};
    uint32_t length = 0;
    blocks.Bytes(signature, 4);
    blocks.Bytes(key, 4);
    blocks.U32(length);
    if (std::memcmp(signature, "8BIM", 4) != 0 && std::memcmp(signature, "8B64", 4) != 0) return;
    // This is tested before the block's length, so the note is made even when the block's data is
    // cut short.
    if (std::memcmp(key, "Lr16", 4) == 0 || std::memcmp(key, "Lr32", 4) == 0 ||
        std::memcmp(key, "Layr", 4) == 0) {
      out.notes.push_back(std::string("the layers are kept in a \"") + key +
                          "\" block, which is not read; the merged image is delivered");
      return;
    }
    if (!blocks.Has(length)) return;
    // Block data is padded to an even length.
    blocks.Seek(blocks.position() + length + (length & 1));
  }
}

}  // namespace

Status ReadDocument(Source& source, Document& out) {
  // Results of an earlier read into the same object are dropped, including its notes.
  out = Document{};
  uint8_t h[kHeaderBytes];
  if (!source.ReadAt(0, h, sizeof(h))) return Status::kReadError;
  if (std::memcmp(h, "8BPS", 4) != 0) return Status::kNotPsd;
  Header& header = out.header;
  header.version = ReadU16(h + 4);
  header.channels = ReadU16(h + 12);
  header.height = ReadU32(h + 14);
  header.width = ReadU32(h + 18);
  header.depth = ReadU16(h + 22);
  header.mode = ReadU16(h + 24);
  // The header fields are stored before they are judged, so after a refusal the caller can still
  // see the values. Past these checks damage is reported as a note and the status remains kOk.
  if (header.version != 1) return Status::kUnsupportedVersion;
  if (header.width < 1 || header.width > kMaxDimension || header.height < 1 ||
      header.height > kMaxDimension) {
    return Status::kBadSize;
  }
  if (header.channels < 1 || header.channels > kMaxChannels) return Status::kBadChannels;

  const uint64_t size = source.Size();
  Reader file(source, kHeaderBytes, size);
  out.colorModeOffset = kHeaderBytes;
  uint32_t length = 0;
  uint32_t resources = 0;
  if (!file.U32(out.colorModeLength) || !file.Has(out.colorModeLength)) {
    out.notes.push_back("the colour mode data runs past the end of the file");
    // With the sections that precede the merged image broken, its position is unknown; the file
    // size as offset leaves no bytes to read there.
    out.mergedOffset = size;
    return Status::kOk;
  }
  file.Seek(file.position() + out.colorModeLength);
  if (!file.U32(resources) || !file.Has(resources)) {
    out.notes.push_back("the image resources run past the end of the file");
    out.mergedOffset = size;
    return Status::kOk;
  }
  file.Seek(file.position() + resources);
  // This is the position of the section's length field, so the section ends at section + 4 +
  // length: a field at 500 holding 1000 puts the merged image at 1504.
  const uint64_t section = file.position();
  if (!file.U32(length)) {
    out.notes.push_back("the file ends before its layer section");
    out.mergedOffset = size;
    return Status::kOk;
  }
  out.mergedOffset = section + 4 + length;
  if (length == 0) return Status::kOk;
  // Reading continues after this note, so that layers lying before the cut can still be found.
  if (!file.Has(length)) out.notes.push_back("the layer section runs past the end of the file");
  uint32_t infoLength = 0;
  if (!file.U32(infoLength)) return Status::kOk;
  // Photoshop keeps the layers of 16- and 32-bit documents in a tagged block and leaves
  // this empty; such files are read from their merged image.
  if (infoLength == 0) {
    // At this point the cursor is just behind the zero length, where the global mask information
    // begins.
    NoteLayerBlocks(source, file, std::min(section + 4 + length, size), out);
    return Status::kOk;
  }
  // The tightest of three limits applies. With the position at 508, an information length of 2000,
  // a section ending at 1504 and a file of 1200 bytes, the reader stops at 1200 and the note below
  // is made.
  const uint64_t infoEnd = std::min({file.position() + infoLength, section + 4 + length, size});
  if (file.position() + infoLength > infoEnd) {
    out.notes.push_back("the layer information runs past its section or the file");
  }
  Reader info(source, file.position(), infoEnd);
  ReadLayers(source, info, out);
  return Status::kOk;
}

bool ReadPalette(Source& source, const Document& document, uint8_t planes[kPaletteBytes]) {
  // The length is recorded even when the data runs past the file, so passing this test does not
  // mean the bytes exist; ReadAt then returns false.
  if (document.colorModeLength < kPaletteBytes) return false;
  // The offset points at the section's 4-byte length field, which is skipped to reach the palette.
  return source.ReadAt(document.colorModeOffset + 4, planes, kPaletteBytes);
}

}  // namespace kelv::psd
