// AVISaveVA: a new movie from a set of streams. Video streams of the caller's own are
// read frame by frame through IAVIStream::Read and stored as uncompressed bitmaps or
// compressed, PCM audio streams of its own in pieces of a tenth of a second; streams of
// an opened movie are copied packet for packet from their file.
// The movie is written under a temporary name that replaces the target only at the end.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "video/avi_internal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace kelv::avi {
namespace {

// The one handler code that makes AddRendered compress; with another code or no options, frames
// are stored uncompressed.
constexpr DWORD kHandlerMjpeg = mmioFOURCC('M', 'J', 'P', 'G');
// One day in tenths of a second, 864000 steps.
constexpr int kPacedSteps = 24 * 3600 * 10;

// A video stream the save renders: its format, options and the encoder, if any.
struct RenderedVideo {
  // Borrowed without taking a reference, so the caller's stream has to outlive the save.
  IAVIStream* source = nullptr;
  AVISTREAMINFOW info{};
  std::vector<uint8_t> format;  // BITMAPINFOHEADER and colour table
  AVStream* out = nullptr;
  AVCodecContext* encoder = nullptr;  // null: frames are stored as they are
  SwsContext* sws = nullptr;
  AVFrame* frame = nullptr;
  std::vector<uint8_t> pixels;
  // Needs format to hold at least a whole header, which AddRendered checks; resizing format
  // afterwards would invalidate the reference.
  const BITMAPINFOHEADER& header() const {
    return *reinterpret_cast<const BITMAPINFOHEADER*>(format.data());
  }
};

// A PCM audio stream of the caller's own, read a piece at a time.
struct RenderedAudio {
  IAVIStream* source = nullptr;
  AVISTREAMINFOW info{};
  WAVEFORMATEX format{};
  AVStream* out = nullptr;
  // Doubles as the packet timestamp, since the time base given to the audio stream is one sample.
  LONG next = 0;  // the next sample to read
  bool ended = false;
  std::vector<uint8_t> piece;
};

// One source movie whose packets are copied, read in file order.
struct CopiedFile {
  std::string path;
  AVFormatContext* format = nullptr;
  std::vector<AVStream*> outFor;  // by the source's stream index; null: not copied
  AVPacket* pending = nullptr;    // the next packet to copy, when hasPending
  bool hasPending = false;
  bool ended = false;
};

// Runs one save. Run first turns the sources into output streams through AddCopied, AddRendered or
// AddAudio, all before the header is written, because the muxer needs the full list by then. It
// then writes the video frames in order and, before each, brings copied packets and the caller's
// audio up to the same time. All packets reach the output through WritePacket. opened_ and
// temporary_ tell the destructor which output an early return left open and which file to delete.
class Saver {
 public:
  ~Saver();
  HRESULT Run(const char* target, AVISAVECALLBACK callback, int count, PAVISTREAM* streams,
              LPAVICOMPRESSOPTIONS* options);

 private:
  HRESULT AddRendered(IAVIStream* stream, const AVICOMPRESSOPTIONS* options);
  HRESULT AddCopied(FileStream* stream);
  HRESULT AddAudio(IAVIStream* stream);
  // Writes the caller's audio up to seconds (all of it with a negative).
  HRESULT WriteAudioUntil(double seconds);
  HRESULT WriteFrame(RenderedVideo& video, LONG frame);
  HRESULT WritePacket(AVPacket* packet, AVRational from, AVStream* out);
  // Copies every pending packet that is due at or before seconds (all with a negative).
  HRESULT CopyUntil(double seconds);
  HRESULT Encode(RenderedVideo& video, AVFrame* frame);
  bool AllWritten() const {
    for (const auto& f : files_) {
      if (!f->ended) return false;
    }
    for (const auto& a : audios_) {
      if (!a->ended) return false;
    }
    return true;
  }

  AVFormatContext* output_ = nullptr;
  std::string temporary_;
  bool opened_ = false;
  std::vector<std::unique_ptr<RenderedVideo>> videos_;
  std::vector<std::unique_ptr<RenderedAudio>> audios_;
  std::vector<std::unique_ptr<CopiedFile>> files_;
};

// The output is closed before its file is removed. temporary_ is set only between opening the file
// and renaming it, so a failed or aborted save deletes its partial movie and a finished one is
// kept.
Saver::~Saver() {
  for (auto& video : videos_) {
    avcodec_free_context(&video->encoder);
    sws_freeContext(video->sws);
    av_frame_free(&video->frame);
  }
  for (auto& file : files_) {
    av_packet_free(&file->pending);
    if (file->format) avformat_close_input(&file->format);
  }
  if (output_) {
    if (opened_) avio_closep(&output_->pb);
    avformat_free_context(output_);
  }
  if (!temporary_.empty()) std::remove(temporary_.c_str());
}

// 16 bits means 5-5-5, as in a BI_RGB bitmap. Other depths, such as 4, give AV_PIX_FMT_NONE, which
// AddRendered refuses.
AVPixelFormat DibPixelFormat(int bits) {
  switch (bits) {
    case 8:
      return AV_PIX_FMT_PAL8;
    case 16:
      return AV_PIX_FMT_RGB555LE;
    case 24:
      return AV_PIX_FMT_BGR24;
    case 32:
      return AV_PIX_FMT_BGRA;
    default:
      return AV_PIX_FMT_NONE;
  }
}

HRESULT Saver::AddRendered(IAVIStream* stream, const AVICOMPRESSOPTIONS* options) {
  auto video = std::make_unique<RenderedVideo>();
  video->source = stream;
  if (FAILED(stream->Info(&video->info, sizeof(video->info)))) return AVIERR_BADFORMAT;
  // dwRate is the divisor of the frame times in Run, and dwScale that of the frame rate set below.
  if (video->info.dwRate == 0 || video->info.dwScale == 0) return AVIERR_BADFORMAT;
  LONG size = 0;
  // The size is asked for first because a colour table makes the block's length vary; 1 MiB caps
  // what a stream can make the save allocate here.
  if (FAILED(stream->ReadFormat(0, nullptr, &size)) ||
      size < static_cast<LONG>(sizeof(BITMAPINFOHEADER)) || size > (1 << 20)) {
    return AVIERR_BADFORMAT;
  }
  video->format.resize(static_cast<size_t>(size));
  if (HRESULT r = stream->ReadFormat(0, video->format.data(), &size); FAILED(r)) return r;
  const BITMAPINFOHEADER& h = video->header();
  const AVPixelFormat pixels = DibPixelFormat(h.biBitCount);
  if (h.biCompression != BI_RGB || pixels == AV_PIX_FMT_NONE || h.biWidth <= 0 || h.biHeight <= 0 ||
      h.biWidth > kMaxFrameSide || h.biHeight > kMaxFrameSide) {
    return AVIERR_BADFORMAT;
  }
  // The side limits keep the product within 32 bits: at most 65536 * 16384 = 2^30 bytes.
  const uint32_t image = DibStride(h.biWidth, h.biBitCount) * static_cast<uint32_t>(h.biHeight);
  video->pixels.resize(image);

  AVStream* out = avformat_new_stream(output_, nullptr);
  if (!out) return AVIERR_MEMORY;
  video->out = out;
  // dwScale / dwRate is the seconds per frame, so with 1/25 a plain frame number is a timestamp,
  // and the inverse, 25/1, is the frame rate.
  out->time_base =
      AVRational{static_cast<int>(video->info.dwScale), static_cast<int>(video->info.dwRate)};
  out->avg_frame_rate = av_inv_q(out->time_base);
  AVCodecParameters* par = out->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->width = h.biWidth;
  par->height = h.biHeight;

  if (options && options->fccHandler == kHandlerMjpeg) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) return AVIERR_NOCOMPRESSOR;
    video->encoder = avcodec_alloc_context3(codec);
    video->frame = av_frame_alloc();
    if (!video->encoder || !video->frame) return AVIERR_MEMORY;
    AVCodecContext* c = video->encoder;
    c->width = h.biWidth;
    c->height = h.biHeight;
    c->pix_fmt = AV_PIX_FMT_YUVJ420P;
    c->time_base = out->time_base;
    c->thread_count = 1;
    // Quality 0..10000 maps onto the scale 31 (worst) .. 2 (best); the default is 4.
    int q = 4;
    // 10000 gives 31 - 29 = 2, 5000 gives 31 - 14 = 17 and 0 gives 31. Larger values, such as
    // 0xFFFFFFFF, keep the default.
    if (options->dwQuality <= 10000) q = 31 - static_cast<int>(options->dwQuality * 29 / 10000);
    c->flags |= AV_CODEC_FLAG_QSCALE;
    // FFmpeg takes the quality in lambda units, 118 to a step, so 4 becomes 472.
    c->global_quality = FF_QP2LAMBDA * q;
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) return AVIERR_COMPRESSOR;
    // Has to follow avcodec_open2, which may fill in extra data that the stream header needs.
    if (avcodec_parameters_from_context(par, c) < 0) return AVIERR_INTERNAL;
    video->frame->format = c->pix_fmt;
    video->frame->width = c->width;
    video->frame->height = c->height;
    if (av_frame_get_buffer(video->frame, 0) < 0) return AVIERR_MEMORY;
    video->sws = sws_getContext(h.biWidth, h.biHeight, pixels, h.biWidth, h.biHeight, c->pix_fmt,
                                SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!video->sws) return AVIERR_COMPRESSOR;
  } else {
    // Uncompressed: the bitmaps are stored as they come, bottom-up with padded rows.
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->codec_tag = 0;
    par->format = pixels;
    par->bits_per_coded_sample = h.biBitCount;
  }
  videos_.push_back(std::move(video));
  return S_OK;
}

// Streams of one movie share a CopiedFile, matched by path, so the file is read once and its
// packets keep their order. Opening it anew leaves the MovieFile's own demuxer where it was.
HRESULT Saver::AddCopied(FileStream* stream) {
  CopiedFile* file = nullptr;
  for (auto& f : files_) {
    if (f->path == stream->file()->path()) file = f.get();
  }
  if (!file) {
    auto opened = std::make_unique<CopiedFile>();
    opened->path = stream->file()->path();
    if (avformat_open_input(&opened->format, opened->path.c_str(), av_find_input_format("avi"),
                            nullptr) < 0 ||
        avformat_find_stream_info(opened->format, nullptr) < 0) {
      return AVIERR_FILEREAD;
    }
    opened->outFor.assign(opened->format->nb_streams, nullptr);
    opened->pending = av_packet_alloc();
    if (!opened->pending) return AVIERR_MEMORY;
    // Stays valid after the move below, because moving the unique_ptr doesn't move the object it
    // owns.
    file = opened.get();
    files_.push_back(std::move(opened));
  }
  const int index = stream->index();
  if (static_cast<size_t>(index) >= file->outFor.size()) return AVIERR_BADFORMAT;
  if (file->outFor[index]) return S_OK;  // the same stream twice is copied once
  AVStream* out = avformat_new_stream(output_, nullptr);
  if (!out) return AVIERR_MEMORY;
  const AVStream* in = file->format->streams[index];
  if (avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) return AVIERR_MEMORY;
  out->time_base = in->time_base;
  file->outFor[index] = out;
  return S_OK;
}

// In WAVE PCM, 8-bit samples are unsigned and wider ones are signed little-endian.
AVCodecID PcmCodec(int bits) {
  switch (bits) {
    case 8:
      return AV_CODEC_ID_PCM_U8;
    case 16:
      return AV_CODEC_ID_PCM_S16LE;
    case 24:
      return AV_CODEC_ID_PCM_S24LE;
    case 32:
      return AV_CODEC_ID_PCM_S32LE;
    default:
      return AV_CODEC_ID_NONE;
  }
}

HRESULT Saver::AddAudio(IAVIStream* stream) {
  auto audio = std::make_unique<RenderedAudio>();
  audio->source = stream;
  if (FAILED(stream->Info(&audio->info, sizeof(audio->info)))) return AVIERR_BADFORMAT;
  LONG size = sizeof(audio->format);
  // 16 bytes is the plain PCM format without cbSize, which is accepted as well.
  if (FAILED(stream->ReadFormat(0, &audio->format, &size)) || size < 16) return AVIERR_BADFORMAT;
  const WAVEFORMATEX& w = audio->format;
  const AVCodecID codec = PcmCodec(w.wBitsPerSample);
  // The block size must match exactly, 2 * 16 / 8 = 4 for 16-bit stereo, because WriteAudioUntil
  // divides by it to turn bytes into samples.
  if (w.wFormatTag != WAVE_FORMAT_PCM || codec == AV_CODEC_ID_NONE || w.nChannels == 0 ||
      w.nChannels > 8 || w.nSamplesPerSec == 0 || w.nSamplesPerSec > 768000 ||
      w.nBlockAlign != w.nChannels * w.wBitsPerSample / 8) {
    return AVIERR_BADFORMAT;
  }
  AVStream* out = avformat_new_stream(output_, nullptr);
  if (!out) return AVIERR_MEMORY;
  audio->out = out;
  out->time_base = AVRational{1, static_cast<int>(w.nSamplesPerSec)};
  AVCodecParameters* par = out->codecpar;
  par->codec_type = AVMEDIA_TYPE_AUDIO;
  par->codec_id = codec;
  par->codec_tag = WAVE_FORMAT_PCM;
  par->sample_rate = static_cast<int>(w.nSamplesPerSec);
  av_channel_layout_default(&par->ch_layout, w.nChannels);
  par->bits_per_coded_sample = w.wBitsPerSample;
  par->block_align = w.nBlockAlign;
  par->bit_rate = int64_t{w.nSamplesPerSec} * w.nBlockAlign * 8;
  // A tenth of a second, but at least one sample for rates below 10: 44100 Hz at 4 bytes a sample
  // gives 4410 samples, or 17640 bytes.
  audio->piece.resize(size_t{w.nBlockAlign} * std::max<DWORD>(w.nSamplesPerSec / 10, 1));
  audios_.push_back(std::move(audio));
  return S_OK;
}

// A piece goes out when its start is at or before seconds, so audio may run up to a piece ahead.
// At 44100 Hz and 0.04 s, samples 0 to 4409 are written and next becomes 4410, whose time of 0.1 s
// stops the loop. A source may return fewer samples than asked for, so next advances by what
// arrived.
HRESULT Saver::WriteAudioUntil(double seconds) {
  for (auto& audio : audios_) {
    const WAVEFORMATEX& w = audio->format;
    const LONG pieceSamples = static_cast<LONG>(audio->piece.size() / w.nBlockAlign);
    while (!audio->ended &&
           (seconds < 0 || static_cast<double>(audio->next) / w.nSamplesPerSec <= seconds)) {
      LONG bytes = 0;
      LONG samples = 0;
      HRESULT r = audio->source->Read(audio->next, pieceSamples, audio->piece.data(),
                                      static_cast<LONG>(audio->piece.size()), &bytes, &samples);
      if (FAILED(r)) return r;
      // An empty read ends the stream, and so does a byte count larger than the buffer, which
      // couldn't be copied from it.
      if (samples <= 0 || bytes <= 0 || bytes > static_cast<LONG>(audio->piece.size())) {
        audio->ended = true;
        break;
      }
      AVPacket* packet = av_packet_alloc();
      if (!packet) return AVIERR_MEMORY;
      HRESULT result = AVIERR_MEMORY;
      if (av_new_packet(packet, bytes) == 0) {
        std::memcpy(packet->data, audio->piece.data(), static_cast<size_t>(bytes));
        packet->pts = packet->dts = audio->next;
        packet->duration = samples;
        packet->flags |= AV_PKT_FLAG_KEY;
        result = WritePacket(packet, audio->out->time_base, audio->out);
      }
      av_packet_free(&packet);
      if (FAILED(result)) return result;
      audio->next += samples;
    }
  }
  return S_OK;
}

// Times come in units of from and are rescaled only here, because avformat_write_header may have
// replaced the time base set on out. av_interleaved_write_frame takes over the packet's data even
// when it fails, so callers just free the emptied packet; it may also hold packets back to order
// the streams by time.
HRESULT Saver::WritePacket(AVPacket* packet, AVRational from, AVStream* out) {
  packet->stream_index = out->index;
  av_packet_rescale_ts(packet, from, out->time_base);
  packet->pos = -1;
  return av_interleaved_write_frame(output_, packet) < 0 ? AVIERR_FILEWRITE : S_OK;
}

// Reads one packet ahead in each file: one that is due later stays in pending for the next call.
// With time base 1/25, dts 30 is 1.2 s, so a limit of 1.0 holds it and 1.3 lets it go.
HRESULT Saver::CopyUntil(double seconds) {
  for (auto& file : files_) {
    for (;;) {
      if (file->ended) break;
      if (!file->hasPending) {
        int read = av_read_frame(file->format, file->pending);
        // Only a real end of file ends the copy; other read errors fail the save instead of
        // shortening the movie.
        if (read == AVERROR_EOF) {
          file->ended = true;
          break;
        }
        if (read < 0) return AVIERR_FILEREAD;
        file->hasPending = true;
      }
      AVPacket* p = file->pending;
      AVStream* out = file->outFor[p->stream_index];
      if (!out) {
        av_packet_unref(p);
        file->hasPending = false;
        continue;
      }
      const AVStream* in = file->format->streams[p->stream_index];
      const int64_t ts = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
      // A packet without a timestamp can't be compared, so it is copied at once.
      if (seconds >= 0 && ts != AV_NOPTS_VALUE && ts * av_q2d(in->time_base) > seconds) break;
      HRESULT r = WritePacket(p, in->time_base, out);
      av_packet_unref(p);
      file->hasPending = false;
      if (FAILED(r)) return r;
    }
  }
  return S_OK;
}

// Writes every packet the encoder gives for a frame, which may be none or several. A null frame
// says that no more follow and brings out what was held back; Run sends it once to each encoder,
// after the last frame.
HRESULT Saver::Encode(RenderedVideo& video, AVFrame* frame) {
  if (avcodec_send_frame(video.encoder, frame) < 0) return AVIERR_COMPRESSOR;
  AVPacket* packet = av_packet_alloc();
  if (!packet) return AVIERR_MEMORY;
  HRESULT result = S_OK;
  for (;;) {
    int got = avcodec_receive_packet(video.encoder, packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
    if (got < 0) {
      result = AVIERR_COMPRESSOR;
      break;
    }
    result = WritePacket(packet, video.encoder->time_base, video.out);
    av_packet_unref(packet);
    if (FAILED(result)) break;
  }
  av_packet_free(&packet);
  return result;
}

HRESULT Saver::WriteFrame(RenderedVideo& video, LONG frame) {
  LONG bytes = 0;
  LONG samples = 0;
  HRESULT r = video.source->Read(frame, 1, video.pixels.data(),
                                 static_cast<LONG>(video.pixels.size()), &bytes, &samples);
  if (FAILED(r)) return r;
  const BITMAPINFOHEADER& h = video.header();
  if (!video.encoder) {
    AVPacket* packet = av_packet_alloc();
    if (!packet) return AVIERR_MEMORY;
    HRESULT result = AVIERR_MEMORY;
    if (av_new_packet(packet, static_cast<int>(video.pixels.size())) == 0) {
      std::memcpy(packet->data, video.pixels.data(), video.pixels.size());
      // The frame number is the timestamp, as one unit of dwScale / dwRate is one frame.
      // Uncompressed frames depend on no other, so each is marked as a key frame.
      packet->pts = packet->dts = frame;
      packet->duration = 1;
      packet->flags |= AV_PKT_FLAG_KEY;
      result = WritePacket(
          packet,
          AVRational{static_cast<int>(video.info.dwScale), static_cast<int>(video.info.dwRate)},
          video.out);
    }
    av_packet_free(&packet);
    return result;
  }
  // The encoder may still refer to the previous picture's buffer; in that case the frame gets a
  // new one instead of overwriting it.
  if (av_frame_make_writable(video.frame) < 0) return AVIERR_MEMORY;
  const int stride = static_cast<int>(DibStride(h.biWidth, h.biBitCount));
  // Bottom-up rows: start at the last one and step backwards.
  const uint8_t* src[4] = {video.pixels.data() + static_cast<size_t>(h.biHeight - 1) * stride,
                           nullptr, nullptr, nullptr};
  int srcStride[4] = {-stride, 0, 0, 0};
  sws_scale(video.sws, src, srcStride, 0, h.biHeight, video.frame->data, video.frame->linesize);
  video.frame->pts = frame;
  // A fixed quantiser is taken from each frame, not from the encoder.
  video.frame->quality = video.encoder->global_quality;
  return Encode(video, video.frame);
}

HRESULT Saver::Run(const char* target, AVISAVECALLBACK callback, int count, PAVISTREAM* streams,
                   LPAVICOMPRESSOPTIONS* options) {
  const std::string temporary = std::string(target) + ".saving~";
  if (avformat_alloc_output_context2(&output_, nullptr, "avi", temporary.c_str()) < 0) {
    return AVIERR_MEMORY;
  }
  for (int i = 0; i < count; ++i) {
    if (!streams[i]) return AVIERR_BADPARAM;
    HRESULT r = S_OK;
    if (FileStream* copied = AsFileStream(streams[i])) {
      r = AddCopied(copied);
    } else {
      AVISTREAMINFOW info{};
      if (FAILED(streams[i]->Info(&info, sizeof(info)))) return AVIERR_UNSUPPORTED;
      if (info.fccType == streamtypeVIDEO) {
        r = AddRendered(streams[i], options ? options[i] : nullptr);
      } else if (info.fccType == streamtypeAUDIO) {
        r = AddAudio(streams[i]);
      } else {
        return AVIERR_UNSUPPORTED;
      }
    }
    if (FAILED(r)) return r;
  }
  if (avio_open(&output_->pb, temporary.c_str(), AVIO_FLAG_WRITE) < 0) return AVIERR_FILEOPEN;
  opened_ = true;
  // Recorded only once the file is open, so an earlier failure doesn't make the destructor delete
  // a file this save didn't open.
  temporary_ = temporary;
  AVDictionary* muxOptions = nullptr;
  // Uncompressed bitmaps are bottom-up: the header keeps a positive height.
  av_dict_set(&muxOptions, "flipped_raw_rgb", "1", 0);
  int header = avformat_write_header(output_, &muxOptions);
  av_dict_free(&muxOptions);
  if (header < 0) return AVIERR_FILEWRITE;

  LONG frames = 0;
  for (auto& video : videos_) frames = std::max(frames, static_cast<LONG>(video->info.dwLength));
  for (LONG f = 0; f < frames; ++f) {
    for (auto& video : videos_) {
      if (f >= static_cast<LONG>(video->info.dwLength)) continue;
      // Frame 50 at scale 1 and rate 25 is due at 2.0 s. Copied packets and audio up to that time
      // go first, which keeps the streams interleaved.
      const double at = static_cast<double>(f) * video->info.dwScale / video->info.dwRate;
      if (HRESULT r = CopyUntil(at); FAILED(r)) return r;
      if (HRESULT r = WriteAudioUntil(at); FAILED(r)) return r;
      if (HRESULT r = WriteFrame(*video, f); FAILED(r)) return r;
    }
    // At 250 frames, f = 124 reports 125 * 100 / 250 = 50. The product is formed in 64 bits
    // because it exceeds an int from about 21 million frames. A non-zero answer aborts the save.
    if (callback && callback(static_cast<int>((int64_t{f} + 1) * 100 / frames))) {
      return AVIERR_USERABORT;
    }
  }
  for (auto& video : videos_) {
    if (video->encoder) {
      if (HRESULT r = Encode(*video, nullptr); FAILED(r)) return r;
    }
  }
  if (videos_.empty()) {
    // Nothing sets the pace: copied packets and the caller's audio go in by time, a tenth
    // of a second at a time, up to a day's worth (the rest follows at once). Progress is
    // the share of the longest stream written so far.
    double longest = 0;
    for (int i = 0; i < count; ++i) {
      AVISTREAMINFOW info{};
      if (SUCCEEDED(streams[i]->Info(&info, sizeof(info))) && info.dwRate != 0) {
        longest =
            std::max(longest, static_cast<double>(info.dwLength) * info.dwScale / info.dwRate);
      }
    }
    for (int step = 1; step <= kPacedSteps && !AllWritten(); ++step) {
      if (HRESULT r = CopyUntil(step * 0.1); FAILED(r)) return r;
      if (HRESULT r = WriteAudioUntil(step * 0.1); FAILED(r)) return r;
      // The time step * 0.1 as a percentage of longest is step * 10 / longest: step 50 of a
      // 20-second stream gives 25. The cap of 99 leaves 100 for the call after the last packet.
      const int percent = longest > 0 ? static_cast<int>(std::min(99.0, step * 10.0 / longest)) : 0;
      if (callback && callback(percent)) return AVIERR_USERABORT;
    }
  }
  // Writes what is due after the last video frame or paced step, such as audio that outlasts the
  // picture.
  if (HRESULT r = CopyUntil(-1); FAILED(r)) return r;
  if (HRESULT r = WriteAudioUntil(-1); FAILED(r)) return r;
  if (frames == 0 && callback && callback(100)) return AVIERR_USERABORT;
  if (av_write_trailer(output_) < 0) return AVIERR_FILEWRITE;
  // Closing flushes buffered bytes, so a full disk may show up only here; the target is replaced
  // only after the trailer and the close have both succeeded.
  if (avio_closep(&output_->pb) < 0) return AVIERR_FILEWRITE;
  opened_ = false;
  if (std::rename(temporary.c_str(), target) != 0) return AVIERR_FILEWRITE;
  // The file now has its final name, so the destructor must have nothing left to remove.
  temporary_.clear();
  return AVIERR_OK;
}

}  // namespace

HRESULT Save(LPCSTR szFile, AVISAVECALLBACK lpfnCallback, int nStreams, PAVISTREAM* ppavi,
             LPAVICOMPRESSOPTIONS* plpOptions) {
  Saver saver;
  return saver.Run(szFile, lpfnCallback, nStreams, ppavi, plpOptions);
}

}  // namespace kelv::avi
