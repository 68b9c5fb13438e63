// The AVI part of `kelvane inspect`, read through the platform's movie reader.
#include "cli/avi_inspection.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "win32/vfw.h"

namespace kelv::cli {
namespace {

// Holds the wave format's fields widened to 32 bits. ReadStreams fills it by position, so the
// order of the members matters: bits comes before blockAlign, the reverse of WAVEFORMATEX.
struct AudioFormat {
  uint32_t tag = 0;
  uint32_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t bytesPerSecond = 0;
  uint32_t bits = 0;
  uint32_t blockAlign = 0;
};

// What ReadStreams gathers about one stream. The two flags say whether video or audio was really
// read from the file; when a flag is false, its structure holds only zeros.
struct StreamFacts {
  AVISTREAMINFOA info{};
  bool hasVideoFormat = false;
  BITMAPINFOHEADER video{};
  bool hasAudioFormat = false;
  AudioFormat audio;
};

// Serves two kinds of table: code is a compression or four-character code for video and a wave
// format tag for audio.
struct CodecName {
  DWORD code;
  const char* name;
};

// The compressions of the video streams this reader decodes most often.
constexpr CodecName kVideoCodecs[] = {
    {BI_RGB, "uncompressed RGB"},
    {BI_RLE8, "8-bit run length"},
    {BI_RLE4, "4-bit run length"},
    {BI_BITFIELDS, "RGB bit fields"},
    {mmioFOURCC('D', 'I', 'B', ' '), "uncompressed RGB"},
    {mmioFOURCC('M', 'J', 'P', 'G'), "Motion JPEG"},
    {mmioFOURCC('m', 'j', 'p', 'g'), "Motion JPEG"},
    {mmioFOURCC('c', 'v', 'i', 'd'), "Cinepak"},
    {mmioFOURCC('C', 'R', 'A', 'M'), "Microsoft Video 1"},
    {mmioFOURCC('M', 'S', 'V', 'C'), "Microsoft Video 1"},
    {mmioFOURCC('m', 's', 'v', 'c'), "Microsoft Video 1"},
    {mmioFOURCC('Z', 'M', 'B', 'V'), "Zip Motion Blocks"},
    {mmioFOURCC('M', 'P', 'N', 'G'), "PNG"},
    {mmioFOURCC('p', 'n', 'g', ' '), "PNG"},
    {mmioFOURCC('F', 'M', 'P', '4'), "MPEG-4 part 2"},
    {mmioFOURCC('X', 'V', 'I', 'D'), "MPEG-4 part 2"},
    {mmioFOURCC('H', '2', '6', '4'), "H.264"},
};

// Wave format tags.
constexpr CodecName kAudioCodecs[] = {
    {0x0001, "PCM"},        {0x0002, "Microsoft ADPCM"}, {0x0003, "IEEE float"},
    {0x0006, "A-law"},      {0x0007, "mu-law"},          {0x0011, "IMA ADPCM"},
    {0x0050, "MPEG audio"}, {0x0055, "MPEG layer 3"},    {0x2000, "AC-3"},
    {0x00FF, "AAC"},
};

// Returns the first exact match, so spellings that differ in case need entries of their own. The
// result is never null, which lets callers append it directly.
const char* NameOf(const CodecName* table, size_t count, DWORD code) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].code == code) return table[i].name;
  }
  return "unknown";
}

// A four-character code as text; the bitmap compressions (codes below 32) by name.
std::string FourCc(DWORD code) {
  switch (code) {
    case BI_RGB:
      return "RGB";
    case BI_RLE8:
      return "RLE8";
    case BI_RLE4:
      return "RLE4";
    case BI_BITFIELDS:
      return "BITFIELDS";
    default:
      // Codes this small would come out as unprintable characters, so those without a name are
      // shown as a decimal number.
      if (code < 0x20) return std::to_string(code);
  }
  std::string text;
  // The first character sits in the lowest byte: 0x47504A4D reads as "MJPG". Bytes outside
  // printable ASCII become dots, so the text has four characters for any code.
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    text += c >= 0x20 && c < 0x7F ? c : '.';
  }
  return text;
}

std::string TypeName(DWORD type) {
  switch (type) {
    case streamtypeVIDEO:
      return "video";
    case streamtypeAUDIO:
      return "audio";
    case streamtypeMIDI:
      return "midi";
    case streamtypeTEXT:
      return "text";
    default:
      return "other";
  }
}

std::string Decimal(double value, int places) {
  char text[48];
  std::snprintf(text, sizeof(text), "%.*f", places, value);
  return text;
}

// A scale of 0 gives 0 instead of a division by zero. A rate of 30000 over a scale of 1001 gives
// about 29.970.
double PerSecond(const AVISTREAMINFOA& i) {
  return i.dwScale == 0 ? 0.0 : static_cast<double>(i.dwRate) / i.dwScale;
}

// One sample of the stream (a frame of video) in nanoseconds; 0 when the rate is 0.
int64_t SampleNanoseconds(const AVISTREAMINFOA& i) {
  // Multiplies before dividing to keep precision: 1001 * 1000000000 / 30000 = 33366666, truncated.
  // The product of a 32-bit scale and a billion still fits in 64 bits.
  return i.dwRate == 0 ? 0 : static_cast<int64_t>(i.dwScale) * 1000000000 / i.dwRate;
}

// The length counts samples, each lasting scale / rate seconds: 250 frames at 25/1 make 10
// seconds.
double Seconds(const AVISTREAMINFOA& i) {
  return i.dwRate == 0 ? 0.0 : static_cast<double>(i.dwLength) * i.dwScale / i.dwRate;
}

// Prefers the compression in the stream's format; the handler from the stream header stands in
// when no format could be read.
const char* VideoCodecName(const StreamFacts& s) {
  const DWORD code = s.hasVideoFormat ? s.video.biCompression : s.info.fccHandler;
  return NameOf(kVideoCodecs, std::size(kVideoCodecs), code);
}

// The largest frame side the movie reader decodes.
constexpr int32_t kLargestSide = 16384;

// Returns false only when the file does not open; a movie without streams is a success that adds
// nothing to out. The caller can learn the reason through status, which receives the result of the
// open in either case.
bool ReadStreams(const std::string& path, std::vector<StreamFacts>& out,
                 HRESULT* status = nullptr) {
  AVIFileInit();
  PAVIFILE file = nullptr;
  const HRESULT opened = AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr);
  if (status) *status = opened;
  if (opened != AVIERR_OK) {
    AVIFileExit();
    return false;
  }
  // A type of 0 matches streams of any type, so index walks through all of them in file order
  // until the library has no more to give.
  for (LONG index = 0;; ++index) {
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(file, &stream, 0, index) != AVIERR_OK || !stream) break;
    StreamFacts facts;
    // info starts out zeroed, so members that are not filled in read as 0, which the rate helpers
    // above accept.
    AVIStreamInfoA(stream, &facts.info, sizeof(facts.info));
    LONG size = 0;
    std::vector<uint8_t> format;
    // The first call asks only for the size. The figure depends on the file, so sizes of 1 MiB and
    // above are skipped before memory is reserved. A failed read empties the buffer, and the size
    // tests below then leave both flags false.
    if (SUCCEEDED(AVIStreamReadFormat(stream, 0, nullptr, &size)) && size > 0 && size < (1 << 20)) {
      format.resize(static_cast<size_t>(size));
      if (FAILED(AVIStreamReadFormat(stream, 0, format.data(), &size))) format.clear();
    }
    if (facts.info.fccType == streamtypeVIDEO && format.size() >= sizeof(BITMAPINFOHEADER)) {
      // Copied out because the byte buffer need not be aligned for the structure. Whatever follows
      // the header, such as a palette, is not kept.
      std::memcpy(&facts.video, format.data(), sizeof(facts.video));
      facts.hasVideoFormat = true;
    } else if (facts.info.fccType == streamtypeAUDIO && format.size() >= 16) {
      // The 16 bytes every wave format starts with.
      WAVEFORMATEX w{};
      // A plain PCM format may be 16 bytes long, shorter than WAVEFORMATEX. The smaller size
      // limits the copy and the remaining member stays 0.
      std::memcpy(&w, format.data(), std::min(format.size(), sizeof(w)));
      facts.audio = {w.wFormatTag,      w.nChannels,      w.nSamplesPerSec,
                     w.nAvgBytesPerSec, w.wBitsPerSample, w.nBlockAlign};
      facts.hasAudioFormat = true;
    }
    // A stream is added even when its format could not be read, so positions in out match the
    // stream numbers in the file.
    out.push_back(facts);
    AVIStreamRelease(stream);
  }
  AVIFileRelease(file);
  AVIFileExit();
  return true;
}

// Pads to at least four digits: 0x55 is shown as 0x0055.
std::string Hex4(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%04X", v);
  return text;
}

}  // namespace

// Appends nothing, not even the heading, when the file does not open as a movie, so text is left
// as it was.
void AddAviText(const std::string& path, std::string& text) {
  std::vector<StreamFacts> streams;
  if (!ReadStreams(path, streams)) return;
  text += "AVI:\n";
  text +=
      "  " + std::to_string(streams.size()) + " stream" + (streams.size() == 1 ? "" : "s") + "\n";
  for (size_t n = 0; n < streams.size(); ++n) {
    const StreamFacts& s = streams[n];
    const AVISTREAMINFOA& i = s.info;
    std::string line = "  " + std::to_string(n) + ": " + TypeName(i.fccType);
    if (i.fccType == streamtypeVIDEO) {
      // The same choice as in VideoCodecName, so that the code and the name beside it describe the
      // same value.
      const DWORD code = s.hasVideoFormat ? s.video.biCompression : i.fccHandler;
      line += " '" + FourCc(code) + "' (" + VideoCodecName(s) + ")";
      line += ", " + std::to_string(i.rcFrame.right - i.rcFrame.left) + " x " +
              std::to_string(i.rcFrame.bottom - i.rcFrame.top);
      if (s.hasVideoFormat) line += ", " + std::to_string(s.video.biBitCount) + " bits";
      // The rate is shown both as stored and as a quotient, since the rounded decimal hides
      // fractions such as 30000/1001.
      line += "\n     " + std::to_string(i.dwRate) + "/" + std::to_string(i.dwScale) + " (" +
              Decimal(PerSecond(i), 3) + " frames per second), " + std::to_string(i.dwLength) +
              " frames from " + std::to_string(i.dwStart) + ", each " +
              std::to_string(SampleNanoseconds(i)) + " ns, " + Decimal(Seconds(i), 3) + " s";
    } else if (i.fccType == streamtypeAUDIO && s.hasAudioFormat) {
      // Reached only with a format that was read; an audio stream without one gets a line with
      // just its number and type.
      const AudioFormat& a = s.audio;
      line += " tag " + Hex4(a.tag) + " (" + NameOf(kAudioCodecs, std::size(kAudioCodecs), a.tag) +
              "), " + std::to_string(a.channels) + " channel" + (a.channels == 1 ? "" : "s") +
              ", " + std::to_string(a.sampleRate) + " Hz, " + std::to_string(a.bits) +
              " bits, block align " + std::to_string(a.blockAlign) + ", " +
              std::to_string(a.bytesPerSecond) + " bytes per second";
      line += "\n     " + std::to_string(i.dwRate) + "/" + std::to_string(i.dwScale) + ", " +
              std::to_string(i.dwLength) + " units from " + std::to_string(i.dwStart) + ", " +
              Decimal(Seconds(i), 3) + " s";
    }
    text += line + "\n";
  }
}

// Writes the same facts as AddAviText. The "avi" key is left out altogether when the file does not
// open, so readers must treat it as optional. Each Begin call needs its End in reverse order to
// keep the output well formed.
void AddAviJson(const std::string& path, host::JsonWriter& json) {
  std::vector<StreamFacts> streams;
  if (!ReadStreams(path, streams)) return;
  json.Key("avi").BeginObject();
  json.Key("streams").BeginArray();
  for (const StreamFacts& s : streams) {
    const AVISTREAMINFOA& i = s.info;
    json.BeginObject();
    json.Key("type").String(TypeName(i.fccType));
    json.Key("handler").String(FourCc(i.fccHandler));
    json.Key("scale").Number(i.dwScale);
    json.Key("rate").Number(i.dwRate);
    json.Key("start").Number(i.dwStart);
    json.Key("length").Number(i.dwLength);
    json.Key("seconds").Real(Seconds(i));
    if (i.fccType == streamtypeVIDEO) {
      json.Key("width").Number(i.rcFrame.right - i.rcFrame.left);
      json.Key("height").Number(i.rcFrame.bottom - i.rcFrame.top);
      json.Key("compression").String(FourCc(s.hasVideoFormat ? s.video.biCompression : 0));
      json.Key("codec").String(VideoCodecName(s));
      json.Key("bitsPerPixel").Number(s.hasVideoFormat ? s.video.biBitCount : 0);
      json.Key("framesPerSecond").Real(PerSecond(i));
      json.Key("frameDuration").Number(SampleNanoseconds(i));
    }
    // The "audio" object is present only when the format was read, so an audio stream may appear
    // without it.
    if (i.fccType == streamtypeAUDIO && s.hasAudioFormat) {
      const AudioFormat& a = s.audio;
      json.Key("audio").BeginObject();
      json.Key("tag").Number(a.tag);
      json.Key("codec").String(NameOf(kAudioCodecs, std::size(kAudioCodecs), a.tag));
      json.Key("channels").Number(a.channels);
      json.Key("sampleRate").Number(a.sampleRate);
      json.Key("bitsPerSample").Number(a.bits);
      json.Key("blockAlign").Number(a.blockAlign);
      json.Key("bytesPerSecond").Number(a.bytesPerSecond);
      json.EndObject();
    }
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// Returns a clause to append to a message, starting with "; ", or an empty string when no cause is
// found. The tests go from the file to its streams, then to the frame size and the frame count,
// and the first that applies is the one reported.
std::string MovieRefusalNote(const std::string& path) {
  std::vector<StreamFacts> streams;
  HRESULT status = AVIERR_OK;
  if (!ReadStreams(path, streams, &status)) {
    // Of the ways in which opening can fail, only this one gets an explanation; the others yield
    // an empty note.
    return status == AVIERR_FILEREAD ? "; the movie is shorter than its RIFF header says" : "";
  }
  const StreamFacts* video = nullptr;
  size_t audio = 0;
  for (const StreamFacts& s : streams) {
    // Only the first video stream is judged. The pointer leads into streams, which must not grow
    // while it is in use.
    if (s.info.fccType == streamtypeVIDEO && !video) video = &s;
    if (s.info.fccType == streamtypeAUDIO) ++audio;
  }
  if (!video) {
    return "; the movie has no video stream (" + std::to_string(streams.size()) + " stream" +
           (streams.size() == 1 ? "" : "s") + ", " + std::to_string(audio) + " of them audio)";
  }
  // Widened before subtracting, because two 32-bit edges can lie further apart than 32 bits hold:
  // 2147483647 - (-1) would overflow.
  const int64_t width = int64_t{video->info.rcFrame.right} - video->info.rcFrame.left;
  const int64_t height = int64_t{video->info.rcFrame.bottom} - video->info.rcFrame.top;
  const std::string sides = "1 to " + std::to_string(kLargestSide) + " pixels on a side";
  // The demuxer leaves the size of a frame it cannot take at 0 x 0.
  if (width == 0 && height == 0) return "; its frame size is missing or not " + sides;
  // Catches a single zero side, negative sizes from swapped edges, and sides over the limit: 16384
  // passes, 16385 does not.
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
    return "; its frames are " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, not " + sides;
  }
  if (video->info.dwLength == 0) return "; its video stream holds no frames";
  return "";
}

}  // namespace kelv::cli
