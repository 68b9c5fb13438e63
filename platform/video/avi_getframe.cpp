// The frame decompressor: AVIStreamGetFrameOpen/GetFrame/GetFrameClose. Each one opens
// the movie again so that its reading position is its own, decodes forward from the
// nearest key frame and converts to a bottom-up device-independent bitmap.
#include <algorithm>
#include <cstring>

#include "video/avi_internal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace kelv::avi {
namespace {

// A position further ahead than this is reached by seeking rather than decoding.
constexpr int64_t kDecodeAhead = 32;

// Turns positions into bitmaps. Start must succeed once before Frame is used; Frame then seeks
// with Rewind if needed, pulls pictures with NextFrame until the wanted one and has Convert write
// it into dib_. That one buffer is reused, so the pointer Frame returns belongs to the decoder and
// its contents last only until another position is converted. The stream reference keeps the
// movie's parameters alive.
class FrameDecoder final : public IGetFrame {
 public:
  explicit FrameDecoder(FileStream* stream) : stream_(stream) { stream_->AddRef(); }

  // Opens the demuxer and decoder and fixes the output format: bits 0 for the stream's
  // own depth, else 16, 24 or 32 (8 only for palette streams).
  bool Start(int bits);
  // The packed bitmap of position pos (0 based, the stream's start included), or null.
  void* Frame(int64_t pos);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IGetFrame) return E_NOINTERFACE;
    AddRef();
    *ppv = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ~FrameDecoder();
  bool OpenDemuxer();
  bool Rewind(int64_t pos);
  // The next decoded frame with its position; false at the end or on an error.
  bool NextFrame(int64_t* pos);
  bool Convert();

  std::atomic<ULONG> refs_{1};
  FileStream* stream_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwsContext* sws_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPixelFormat outFormat_ = AV_PIX_FMT_BGR24;
  int bits_ = 24;
  int width_ = 0;
  int height_ = 0;
  int64_t next_ = 0;      // the position the next decoded frame is expected at
  int64_t current_ = -1;  // the position dib_ holds
  bool draining_ = false;
  std::vector<uint8_t> dib_;
};

// Also runs when Start gave up halfway, with some members still null, which the FFmpeg free calls
// accept.
FrameDecoder::~FrameDecoder() {
  sws_freeContext(sws_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  if (format_) avformat_close_input(&format_);
  stream_->Release();
}

// Serves both the first open and starting over from position 0. A failure after the file is open
// leaves format_ set, to be closed by the next call or the destructor.
bool FrameDecoder::OpenDemuxer() {
  if (format_) avformat_close_input(&format_);
  if (avformat_open_input(&format_, stream_->file()->path().c_str(), av_find_input_format("avi"),
                          nullptr) < 0) {
    return false;
  }
  if (avformat_find_stream_info(format_, nullptr) < 0 ||
      static_cast<unsigned>(stream_->index()) >= format_->nb_streams) {
    return false;
  }
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    format_->streams[i]->discard =
        static_cast<int>(i) == stream_->index() ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  next_ = 0;
  draining_ = false;
  return true;
}

bool FrameDecoder::Start(int bits) {
  const AVCodecParameters* par = stream_->stream()->codecpar;
  width_ = par->width;
  height_ = par->height;
  if (width_ <= 0 || height_ <= 0 || width_ > kMaxFrameSide || height_ > kMaxFrameSide) {
    return false;
  }
  const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
  if (!decoder || !OpenDemuxer()) return false;
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_ || avcodec_parameters_to_context(codec_, par) < 0) return false;
  // Frame threading would make the decoder hold back pictures, while a request here may need just
  // one.
  codec_->thread_count = 1;
  if (avcodec_open2(codec_, decoder, nullptr) < 0) return false;
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!packet_ || !frame_) return false;

  const bool palette = codec_->pix_fmt == AV_PIX_FMT_PAL8;
  if (bits == 0) {
    switch (codec_->pix_fmt) {
      case AV_PIX_FMT_PAL8:
        bits = 8;
        break;
      case AV_PIX_FMT_RGB555LE:
        bits = 16;
        break;
      case AV_PIX_FMT_BGRA:
      case AV_PIX_FMT_BGR0:
        bits = 32;
        break;
      default:
        bits = 24;
    }
  }
  switch (bits) {
    case 8:
      if (!palette) return false;
      outFormat_ = AV_PIX_FMT_PAL8;
      break;
    case 16:
      // A 16-bit BI_RGB bitmap is 5-5-5 by definition, so RGB565 would show wrong colours.
      outFormat_ = AV_PIX_FMT_RGB555LE;
      break;
    case 24:
      outFormat_ = AV_PIX_FMT_BGR24;
      break;
    case 32:
      outFormat_ = AV_PIX_FMT_BGRA;
      break;
    default:
      return false;
  }
  bits_ = bits;
  // Computed in 64 bits and then limited: 16384 by 16384 at 32 bits is 65536 * 16384 = 2^30 bytes
  // and is refused, while 16 bits gives exactly 2^29 and passes.
  const int64_t bytes = int64_t{DibStride(width_, bits_)} * height_;
  if (bytes > kMaxFrameBytes) return false;
  const size_t table = bits_ == 8 ? 256 * sizeof(RGBQUAD) : 0;
  // The layout is header, colour table for 8 bits only, then pixels: 320 by 240 at 24 bits takes
  // 40 + 960 * 240 = 230440 bytes. The zero fill also covers the row padding, which the palette
  // path doesn't write.
  dib_.assign(sizeof(BITMAPINFOHEADER) + table + static_cast<size_t>(bytes), 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = width_;
  h.biHeight = height_;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits_);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(bytes);
  h.biClrUsed = bits_ == 8 ? 256 : 0;
  std::memcpy(dib_.data(), &h, sizeof(h));
  return true;
}

bool FrameDecoder::Rewind(int64_t pos) {
  // The decoder may hold pictures from the old position and, once drained, takes no more packets;
  // the flush clears both states.
  avcodec_flush_buffers(codec_);
  draining_ = false;
  if (av_seek_frame(format_, stream_->index(), pos, AVSEEK_FLAG_BACKWARD) >= 0) {
    next_ = -1;  // unknown until the first frame
    return true;
  }
  return OpenDemuxer();
}

// Asks the decoder first and feeds it only on EAGAIN, since one packet may yield no picture or
// several. At the end of the file a null packet starts draining, which brings out pictures the
// decoder held back; after that, anything but a picture ends the loop.
bool FrameDecoder::NextFrame(int64_t* pos) {
  for (;;) {
    int got = avcodec_receive_frame(codec_, frame_);
    if (got == 0) {
      int64_t ts = frame_->best_effort_timestamp;
      if (ts == AV_NOPTS_VALUE) ts = next_ < 0 ? 0 : next_;
      *pos = ts;
      next_ = ts + 1;
      return true;
    }
    if (got != AVERROR(EAGAIN) || draining_) return false;
    int read = av_read_frame(format_, packet_);
    if (read < 0) {
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (packet_->stream_index == stream_->index()) {
      int sent = avcodec_send_packet(codec_, packet_);
      av_packet_unref(packet_);
      if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
    } else {
      av_packet_unref(packet_);
    }
  }
}

bool FrameDecoder::Convert() {
  // dib_ was sized once in Start, so a picture of another size has no place in it.
  if (frame_->width != width_ || frame_->height != height_) return false;
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib_.data());
  uint8_t* pixels = dib_.data() + sizeof(BITMAPINFOHEADER) + h->biClrUsed * sizeof(RGBQUAD);
  const int stride = static_cast<int>(DibStride(width_, bits_));
  if (outFormat_ == AV_PIX_FMT_PAL8) {
    if (frame_->format != AV_PIX_FMT_PAL8) return false;
    // The decoder's palette words are 0xAARRGGBB: blue, green, red, alpha in memory.
    auto* table = reinterpret_cast<RGBQUAD*>(dib_.data() + sizeof(BITMAPINFOHEADER));
    std::memcpy(table, frame_->data[1], 256 * sizeof(RGBQUAD));
    // The decoder's alpha lands in the reserved byte, which a BI_RGB colour table keeps at 0.
    for (int i = 0; i < 256; ++i) table[i].rgbReserved = 0;
    for (int y = 0; y < height_; ++y) {
      std::memcpy(pixels + static_cast<size_t>(height_ - 1 - y) * stride,
                  frame_->data[0] + static_cast<ptrdiff_t>(y) * frame_->linesize[0], width_);
    }
    return true;
  }
  sws_ = sws_getCachedContext(sws_, width_, height_, static_cast<AVPixelFormat>(frame_->format),
                              width_, height_, outFormat_, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!sws_) return false;
  // Bottom-up: the first output row is the last row of the picture.
  uint8_t* dst[4] = {pixels + static_cast<size_t>(height_ - 1) * stride, nullptr, nullptr, nullptr};
  // The negative stride makes the scaler step backwards through memory, so the flip needs no
  // second pass.
  int dstStride[4] = {-stride, 0, 0, 0};
  return sws_scale(sws_, frame_->data, frame_->linesize, 0, height_, dst, dstStride) == height_;
}

void* FrameDecoder::Frame(int64_t pos) {
  if (pos == current_) return dib_.data();
  if (pos < 0) return nullptr;
  // With next_ at 11, position 43 is reached by decoding on, but 44 and 5 need a seek. A negative
  // next_ means an earlier seek never produced a picture, so the place is unknown.
  if (pos < next_ || pos > next_ + kDecodeAhead || next_ < 0) {
    if (!Rewind(pos)) return nullptr;
  }
  int64_t at = 0;
  bool restarted = false;
  for (;;) {
    if (!NextFrame(&at)) return nullptr;
    // Pictures before pos still have to be decoded, as later ones may build on them, but they
    // aren't converted.
    if (at < pos) continue;
    if (at > pos && !restarted) {
      // The seek landed past the frame: read from the start instead.
      restarted = true;
      avcodec_flush_buffers(codec_);
      if (!OpenDemuxer()) return nullptr;
      continue;
    }
    // If even a restart goes past pos, no picture carries that position, and the next later one
    // stands in for it.
    break;
  }
  // Convert overwrites dib_ in place, so the old position is forgotten first; a failed conversion
  // then can't pass as the earlier picture.
  current_ = -1;
  if (!Convert()) return nullptr;
  current_ = pos;
  return dib_.data();
}

}  // namespace

PGETFRAME GetFrameOpen(PAVISTREAM pavi, LPBITMAPINFOHEADER lpbiWanted) {
  FileStream* stream = AsFileStream(pavi);
  if (!stream || stream->info().fccType != streamtypeVIDEO) return nullptr;
  int bits = 0;
  if (lpbiWanted) {
    if (lpbiWanted->biCompression != BI_RGB) return nullptr;
    if (lpbiWanted->biWidth != 0 && lpbiWanted->biWidth != stream->stream()->codecpar->width) {
      return nullptr;
    }
    bits = lpbiWanted->biBitCount;
    // Start would take 0 as a request for the stream's own depth.
    if (bits == 0) return nullptr;
  }
  auto* decoder = new (std::nothrow) FrameDecoder(stream);
  if (!decoder) return nullptr;
  if (!decoder->Start(bits)) {
    decoder->Release();
    return nullptr;
  }
  return decoder;
}

LPVOID GetFrame(PGETFRAME pg, LONG lPos) {
  auto* decoder = dynamic_cast<FrameDecoder*>(pg);
  return decoder ? decoder->Frame(lPos) : nullptr;
}

}  // namespace kelv::avi
