// Opened movies and their streams: AVIFileOpenA, AVIFileGetStream, the stream records.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "video/avi_internal.h"
#include "win32/crt.h"

namespace kelv::avi {
namespace {

// Stands in for a codec tag of 0, which uncompressed video has, so a video stream's fccHandler is
// never 0.
constexpr DWORD kHandlerDib = mmioFOURCC('D', 'I', 'B', ' ');

// Assembles the value byte by byte, so host byte order and alignment don't matter. The top byte is
// widened to unsigned first, because shifting 128 or more into bit 31 of an int would overflow.
// The bytes 10 02 00 00 give 0x210.
uint32_t ReadLe32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A movie must start with a RIFF 'AVI ' chunk whose size the file holds: a file cut
// short is refused rather than read up to where it ends.
HRESULT CheckRiff(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return AVIERR_FILEOPEN;
  unsigned char head[12] = {};
  size_t got = std::fread(head, 1, sizeof(head), f);
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fclose(f);
  if (got != sizeof(head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "AVI ", 4) != 0) {
    return AVIERR_BADFORMAT;
  }
  // The RIFF size leaves out its own eight header bytes, so a 1000-byte file may declare at most
  // 992. The sum is done in 64 bits because a field near 0xFFFFFFFF would otherwise wrap to a
  // small number and pass.
  if (size < 0 || static_cast<uint64_t>(ReadLe32(head + 4)) + 8 > static_cast<uint64_t>(size)) {
    return AVIERR_FILEREAD;
  }
  return S_OK;
}

// Negatives become 0 and anything above 0x7FFFFFFF is cut to it, so the result also fits a LONG,
// which is how the save reads dwLength.
DWORD Clamp32(int64_t v) {
  return v < 0 ? 0 : v > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<DWORD>(v);
}

// An audio stream's length in its units (sampleSize bytes each, or chunks when samples
// have no fixed size), from the chunks of the file's index: libavformat gives audio
// streams no length of their own.
int64_t IndexedLength(AVStream* stream, DWORD sampleSize) {
  const int entries = avformat_index_get_entries_count(stream);
  if (entries <= 0) return AV_NOPTS_VALUE;
  if (sampleSize == 0) return entries;
  int64_t bytes = 0;
  for (int i = 0; i < entries; ++i) {
    if (const AVIndexEntry* e = avformat_index_get_entry(stream, i)) bytes += e->size;
  }
  // Dividing the sum rather than each chunk keeps samples split between chunks: three chunks of
  // 4002 bytes with 4-byte samples give 12006 / 4 = 3001, not 3000.
  return bytes / sampleSize;
}

}  // namespace

DWORD StreamTypeOf(const AVStream* stream) {
  switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      return streamtypeVIDEO;
    case AVMEDIA_TYPE_AUDIO:
      return streamtypeAUDIO;
    case AVMEDIA_TYPE_SUBTITLE:
      return streamtypeTEXT;
    default:
      // MIDI streams carry no codec libavformat knows; their type survives as data.
      return stream->codecpar->codec_type == AVMEDIA_TYPE_DATA ? streamtypeMIDI : 0;
  }
}

// The cast yields null for a null pointer and for a stream of another class, which is how the save
// chooses between copying packets and rendering.
FileStream* AsFileStream(IAVIStream* stream) {
  return dynamic_cast<FileStream*>(stream);
}

// The new object starts with one reference, which passes to the caller on success. On failure
// Release drops it, the destructor closes what was opened, and *out stays null.
HRESULT MovieFile::Open(const char* path, MovieFile** out) {
  *out = nullptr;
  if (HRESULT riff = CheckRiff(path); FAILED(riff)) return riff;
  auto* file = new (std::nothrow) MovieFile();
  if (!file) return AVIERR_MEMORY;
  file->path_ = path;
  if (avformat_open_input(&file->format_, path, av_find_input_format("avi"), nullptr) < 0) {
    file->Release();
    return AVIERR_BADFORMAT;
  }
  if (avformat_find_stream_info(file->format_, nullptr) < 0) {
    file->Release();
    return AVIERR_BADFORMAT;
  }
  *out = file;
  return S_OK;
}

MovieFile::~MovieFile() {
  if (format_) avformat_close_input(&format_);
}

HRESULT STDMETHODCALLTYPE MovieFile::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IAVIFile) return E_NOINTERFACE;
  AddRef();
  *ppv = this;
  return S_OK;
}
ULONG STDMETHODCALLTYPE MovieFile::AddRef() {
  return ++refs_;
}
ULONG STDMETHODCALLTYPE MovieFile::Release() {
  // The count is kept in a local because refs_ no longer exists once delete has run.
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Takes a reference on the movie, then builds the stream record and format block once; Info and
// ReadFormat answer from these copies. The object starts with one reference, owned by its creator.
FileStream::FileStream(MovieFile* file, int index) : file_(file), index_(index) {
  file_->AddRef();
  const AVStream* st = stream();
  const AVCodecParameters* par = st->codecpar;
  info_.fccType = StreamTypeOf(st);
  info_.fccHandler = par->codec_type == AVMEDIA_TYPE_VIDEO
                         ? (par->codec_tag != 0 ? par->codec_tag : kHandlerDib)
                         : 0;
  // The time base is the length of one unit in seconds, so 1/25 gives dwScale 1 and dwRate 25, and
  // dwRate / dwScale is the rate.
  info_.dwScale = static_cast<DWORD>(std::max(st->time_base.num, 0));
  info_.dwRate = static_cast<DWORD>(std::max(st->time_base.den, 0));
  info_.dwStart = st->start_time == AV_NOPTS_VALUE ? 0 : Clamp32(st->start_time);
  int64_t length =
      par->codec_type == AVMEDIA_TYPE_VIDEO && st->nb_frames > 0 ? st->nb_frames : st->duration;
  info_.dwQuality = 0xFFFFFFFFu;
  info_.dwSampleSize = par->codec_type == AVMEDIA_TYPE_AUDIO ? Clamp32(par->block_align) : 0;
  // dwSampleSize must be set before this point, since the indexed bytes are divided by it.
  if (length == AV_NOPTS_VALUE && par->codec_type == AVMEDIA_TYPE_AUDIO) {
    length = IndexedLength(const_cast<AVStream*>(st), info_.dwSampleSize);
  }
  info_.dwLength = length == AV_NOPTS_VALUE ? 0 : Clamp32(length);
  if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
    info_.rcFrame = RECT{0, 0, par->width, par->height};
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = par->width;
    h.biHeight = par->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(par->bits_per_coded_sample);
    // Tag 0 equals BI_RGB, so the tag serves directly as the compression code for uncompressed
    // streams too.
    h.biCompression = par->codec_tag;
    format_.resize(sizeof(h));
    std::memcpy(format_.data(), &h, sizeof(h));
  } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
    WAVEFORMATEX w{};
    w.wFormatTag = static_cast<WORD>(par->codec_tag);
    w.nChannels = static_cast<WORD>(par->ch_layout.nb_channels);
    w.nSamplesPerSec = Clamp32(par->sample_rate);
    w.nAvgBytesPerSec = Clamp32(par->bit_rate / 8);
    w.nBlockAlign = static_cast<WORD>(par->block_align);
    w.wBitsPerSample = static_cast<WORD>(par->bits_per_coded_sample);
    // cbSize has 16 bits, so the extra bytes are limited to 65535; the same limited count sizes
    // the block and the copy, which keeps all three in agreement.
    int extra = std::clamp(par->extradata_size, 0, 0xFFFF);
    w.cbSize = static_cast<WORD>(extra);
    format_.resize(sizeof(w) + extra);
    std::memcpy(format_.data(), &w, sizeof(w));
    if (extra > 0) std::memcpy(format_.data() + sizeof(w), par->extradata, extra);
  }
  const char* kind = info_.fccType == streamtypeVIDEO   ? "video"
                     : info_.fccType == streamtypeAUDIO ? "audio"
                                                        : "stream";
  char name[64];
  std::snprintf(name, sizeof(name), "%s #%d", kind, index + 1);
  // Index 0 of a video gives "video #1". Stopping at 63 characters leaves the zero-initialised
  // last element as terminator.
  for (size_t i = 0; i < 63 && name[i]; ++i) info_.szName[i] = static_cast<WCHAR>(name[i]);
}

FileStream::~FileStream() {
  file_->Release();
}

HRESULT STDMETHODCALLTYPE FileStream::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IAVIStream) return E_NOINTERFACE;
  AddRef();
  *ppv = static_cast<IAVIStream*>(this);
  return S_OK;
}
ULONG STDMETHODCALLTYPE FileStream::AddRef() {
  return ++refs_;
}
ULONG STDMETHODCALLTYPE FileStream::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}
HRESULT STDMETHODCALLTYPE FileStream::Create(LPARAM, LPARAM) {
  return AVIERR_UNSUPPORTED;
}
// Copies at most lSize bytes, so a caller with a shorter structure gets just the leading fields.
HRESULT STDMETHODCALLTYPE FileStream::Info(AVISTREAMINFOW* psi, LONG lSize) {
  if (!psi || lSize < 0) return AVIERR_BADPARAM;
  std::memcpy(psi, &info_, std::min<size_t>(static_cast<size_t>(lSize), sizeof(info_)));
  return S_OK;
}
LONG STDMETHODCALLTYPE FileStream::FindSample(LONG lPos, LONG) {
  return lPos;
}
// Meant for two calls: a null buffer or a size of 0 returns the byte count, and a second call
// fetches the block. A buffer that is too small also gets the needed size back, along with the
// error.
HRESULT STDMETHODCALLTYPE FileStream::ReadFormat(LONG, LPVOID lpFormat, LONG* lpcbFormat) {
  if (!lpcbFormat) return AVIERR_BADPARAM;
  const LONG needed = static_cast<LONG>(format_.size());
  if (!lpFormat || *lpcbFormat == 0) {
    *lpcbFormat = needed;
    return S_OK;
  }
  if (*lpcbFormat < needed) {
    *lpcbFormat = needed;
    return AVIERR_BUFFERTOOSMALL;
  }
  std::memcpy(lpFormat, format_.data(), format_.size());
  *lpcbFormat = needed;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE FileStream::SetFormat(LONG, LPVOID, LONG) {
  return AVIERR_READONLY;
}
// Opens the movie a second time so that reading packets doesn't move the shared demuxer's
// position, then keeps the whole stream in memory. loaded_ is set only on success, so the next
// Read repeats a failed attempt.
HRESULT FileStream::LoadSamples() {
  if (loaded_) return S_OK;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file_->path().c_str(), av_find_input_format("avi"), nullptr) <
          0 ||
      avformat_find_stream_info(format, nullptr) < 0 ||
      static_cast<unsigned>(index_) >= format->nb_streams) {
    if (format) avformat_close_input(&format);
    return AVIERR_FILEREAD;
  }
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    format->streams[i]->discard = static_cast<int>(i) == index_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  HRESULT result = S_OK;
  AVPacket* packet = av_packet_alloc();
  if (!packet) result = AVIERR_MEMORY;
  while (packet && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index_) {
      samples_.insert(samples_.end(), packet->data, packet->data + packet->size);
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  loaded_ = SUCCEEDED(result);
  return result;
}

// A request shrinks first to what remains, then to what fits. With 4-byte samples and 4000 bytes
// held, lStart 900 leaves 100 samples; asking for 500 gives 100, and a 200-byte buffer cuts that
// to 50. Reading at or past the end succeeds with zero counts.
HRESULT STDMETHODCALLTYPE FileStream::Read(LONG lStart, LONG lSamples, LPVOID lpBuffer,
                                           LONG cbBuffer, LONG* plBytes, LONG* plSamples) {
  if (plBytes) *plBytes = 0;
  if (plSamples) *plSamples = 0;
  if (info_.fccType != streamtypeAUDIO || info_.dwSampleSize == 0) return AVIERR_UNSUPPORTED;
  if (lStart < 0 || cbBuffer < 0) return AVIERR_BADPARAM;
  if (HRESULT r = LoadSamples(); FAILED(r)) return r;
  const int64_t size = info_.dwSampleSize;
  const int64_t available = static_cast<int64_t>(samples_.size()) / size - lStart;
  if (available <= 0) return S_OK;
  int64_t count =
      lSamples == AVISTREAMREAD_CONVENIENT ? available : std::min<int64_t>(lSamples, available);
  if (count < 0) return AVIERR_BADPARAM;
  if (!lpBuffer) {
    // A size query.
    if (plBytes) *plBytes = static_cast<LONG>(count * size);
    if (plSamples) *plSamples = static_cast<LONG>(count);
    return S_OK;
  }
  count = std::min<int64_t>(count, cbBuffer / size);
  if (count == 0) return AVIERR_BUFFERTOOSMALL;
  std::memcpy(lpBuffer, samples_.data() + lStart * size, static_cast<size_t>(count * size));
  if (plBytes) *plBytes = static_cast<LONG>(count * size);
  if (plSamples) *plSamples = static_cast<LONG>(count);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE FileStream::Write(LONG, LONG, LPVOID, LONG, DWORD, LONG*, LONG*) {
  return AVIERR_READONLY;
}
HRESULT STDMETHODCALLTYPE FileStream::Delete(LONG, LONG) {
  return AVIERR_READONLY;
}
HRESULT STDMETHODCALLTYPE FileStream::ReadData(DWORD, LPVOID, LONG*) {
  return AVIERR_NODATA;
}
HRESULT STDMETHODCALLTYPE FileStream::WriteData(DWORD, LPVOID, LONG) {
  return AVIERR_READONLY;
}
HRESULT STDMETHODCALLTYPE FileStream::SetInfo(AVISTREAMINFOW*, LONG) {
  return AVIERR_READONLY;
}

}  // namespace kelv::avi

namespace kelv::avi {

HRESULT OpenFile(PAVIFILE* ppfile, LPCSTR szFile) {
  MovieFile* file = nullptr;
  HRESULT result = MovieFile::Open(szFile, &file);
  *ppfile = file;
  return result;
}

// lParam counts only streams of the wanted type, or all streams when the type is 0. In a movie
// with video, audio, audio, asking for audio 1 skips index 0, passes index 1 as number 0 and
// returns index 2. The stream holds its own movie reference, so the caller may release pfile
// first.
HRESULT GetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam) {
  auto* file = dynamic_cast<MovieFile*>(pfile);
  if (!file || lParam < 0) return AVIERR_BADPARAM;
  LONG seen = 0;
  AVFormatContext* format = file->format();
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (fccType != 0 && StreamTypeOf(format->streams[i]) != fccType) continue;
    if (seen++ != lParam) continue;
    auto* stream = new (std::nothrow) FileStream(file, static_cast<int>(i));
    if (!stream) return AVIERR_MEMORY;
    *ppavi = stream;
    return S_OK;
  }
  return AVIERR_NODATA;
}

BOOL IsFileStream(PAVISTREAM stream) {
  return AsFileStream(stream) != nullptr;
}

}  // namespace kelv::avi
