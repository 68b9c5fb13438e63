// The demo's movie: a generated animation written as AVI, given a generated sound track
// (a PCM sine), and saved again through the import and export filters; the sound must
// come through the second save byte for byte (DIR/formats/movie*.avi).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command.h"
#include "host/file_conversion.h"
#include "win32/vfw.h"

namespace kelv::cli {
namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
constexpr int32_t kFrames = 25;
// Counted in nanoseconds: 1000000000 / 25 = 40000000.
constexpr int64_t kFrameDuration = 40000000;  // 25 frames per second
constexpr DWORD kSampleRate = 22050;
constexpr double kTone = 440.0;
constexpr double kPi = 3.14159265358979323846;

// Draws a yellow disc circling over a colour gradient. All pixels are opaque and computed from the
// frame number and position alone, so each run yields the same movie.
host::Document MakeMovie() {
  host::Document document;
  document.width = kWidth;
  document.height = kHeight;
  document.documentClass = 2;
  document.flags = host::kDocumentSeveralFrames | host::kDocumentFixedRate;
  document.frameDuration = kFrameDuration;
  document.layers.resize(1);
  // Clamps first, because converting a double outside the range of uint16_t is undefined. 0.5
  // becomes 32767, the fraction being dropped.
  const auto level = [](double v) {
    return static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * 65535);
  };
  for (int32_t f = 0; f < kFrames; ++f) {
    host::Frame& frame = document.AddFrame(kFrameDuration);
    // Runs from 0 to 0.96 and stops short of 1, so the last frame does not repeat the disc's first
    // position.
    const double t = static_cast<double>(f) / kFrames;
    // The centre moves about (80, 60) by up to 53.3 pixels across and 40 down. With its radius of
    // 14 the disc stays inside the 160 x 120 frame.
    const double cx = kWidth / 2 + std::cos(t * 2 * kPi) * kWidth / 3;
    const double cy = kHeight / 2 + std::sin(t * 2 * kPi) * kHeight / 3;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const double dx = x - cx, dy = y - cy;
        // Red grows with time, green with y and blue with x, so neighbouring frames differ
        // everywhere and not just at the disc.
        Pixel64 p{level(0.1 + 0.6 * t), level(0.2 + 0.5 * y / kHeight), level(0.5 * x / kWidth),
                  65535};
        // Compares squared distances, which gives the same answer as the radius test without a
        // square root.
        if (dx * dx + dy * dy < 14 * 14) p = Pixel64{level(0.95), level(0.85), level(0.2), 65535};
        frame.layers[0].at(x, y) = p;
      }
    }
  }
  return document;
}

// A mono 16-bit sine as long as the movie, computed as it is read.
class SineStream final : public IAVIStream {
 public:
  // 22050 * 25 * 40000000 / 1000000000 = 22050 samples, one second. The first product, 551250,
  // fits 32 bits; the multiplication by the 64-bit duration then widens the rest.
  static constexpr LONG kSamples =
      static_cast<LONG>(kSampleRate * kFrames * kFrameDuration / 1000000000);

  // Hands out the object without touching a count, in keeping with the constant results of AddRef
  // and Release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IAVIStream) return E_NOINTERFACE;
    *ppv = static_cast<IAVIStream*>(this);
    return S_OK;
  }
  // Lives on the demo's stack.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  // Never returns 0 and never deletes, so a caller that releases the stream cannot destroy the
  // stack object. In turn, nobody may keep the pointer after AddSound returns.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Create(LPARAM, LPARAM) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Info(AVISTREAMINFOW* psi, LONG size) override {
    if (!psi || size < 0) return AVIERR_BADPARAM;
    AVISTREAMINFOW info{};
    info.fccType = streamtypeAUDIO;
    // Rate over scale gives 22050 samples a second. A sample is 2 bytes, so the length counts
    // samples and not bytes.
    info.dwScale = 1;
    info.dwRate = kSampleRate;
    info.dwLength = kSamples;
    info.dwSampleSize = 2;
    // Copies no more than the caller's size, so a shorter structure receives only the leading
    // members.
    std::memcpy(psi, &info, std::min(sizeof(info), static_cast<size_t>(size)));
    return S_OK;
  }
  // Uncompressed samples do not depend on earlier ones, so the position asked for is itself the
  // answer.
  LONG STDMETHODCALLTYPE FindSample(LONG pos, LONG) override { return pos; }
  // A null format asks only for the size. A buffer that is too small is refused with *size
  // unchanged.
  HRESULT STDMETHODCALLTYPE ReadFormat(LONG, LPVOID format, LONG* size) override {
    if (!size) return AVIERR_BADPARAM;
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = 1;
    w.nSamplesPerSec = kSampleRate;
    w.nAvgBytesPerSec = kSampleRate * 2;
    w.nBlockAlign = 2;
    w.wBitsPerSample = 16;
    if (format && *size < static_cast<LONG>(sizeof(w))) return AVIERR_BUFFERTOOSMALL;
    if (format) std::memcpy(format, &w, sizeof(w));
    *size = sizeof(w);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFormat(LONG, LPVOID, LONG) override { return AVIERR_READONLY; }
  HRESULT STDMETHODCALLTYPE Read(LONG start, LONG samples, LPVOID buffer, LONG bytes, LONG* plBytes,
                                 LONG* plSamples) override {
    // Cuts the request at the end of the track: from 22000, a request for 100 samples yields 50. A
    // start beyond the end gives a negative difference, which becomes 0.
    LONG n = std::max<LONG>(0, std::min(samples, kSamples - start));
    // Only whole samples are stored, so 5 bytes take 2. With a null buffer the byte limit is
    // ignored and the counts below say what a read would need.
    if (buffer) n = std::min(n, bytes / 2);
    auto* out = static_cast<uint8_t*>(buffer);
    for (LONG i = 0; buffer && i < n; ++i) {
      // The phase comes from the absolute position, so the wave runs on unbroken across reads, and
      // reading a range again gives the same bytes. The factor 0.4 keeps the peak near 13107.
      const double s = std::sin(2 * kPi * kTone * (start + i) / kSampleRate) * 0.4;
      // Going through the unsigned type keeps the bits of negative values. The two bytes are then
      // stored low one first, as PCM in AVI requires, whatever the machine's own order.
      const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767)));
      out[2 * i] = static_cast<uint8_t>(v);
      out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    if (plBytes) *plBytes = n * 2;
    if (plSamples) *plSamples = n;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(LONG, LONG, LPVOID, LONG, DWORD, LONG*, LONG*) override {
    return AVIERR_READONLY;
  }
  HRESULT STDMETHODCALLTYPE Delete(LONG, LONG) override { return AVIERR_READONLY; }
  HRESULT STDMETHODCALLTYPE ReadData(DWORD, LPVOID, LONG*) override { return AVIERR_NODATA; }
  HRESULT STDMETHODCALLTYPE WriteData(DWORD, LPVOID, LONG) override { return AVIERR_READONLY; }
  HRESULT STDMETHODCALLTYPE SetInfo(AVISTREAMINFOW*, LONG) override { return AVIERR_READONLY; }
};

// The movie's first audio stream as bytes, read through the movie library.
bool ReadSound(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  PAVIFILE file = nullptr;
  PAVISTREAM sound = nullptr;
  bool ok = AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr) == AVIERR_OK &&
            AVIFileGetStream(file, &sound, streamtypeAUDIO, 0) == AVIERR_OK;
  LONG bytes = 0;
  LONG samples = 0;
  // The null buffer makes this a size query: it returns how many bytes and samples one convenient
  // read holds. The second call asks for exactly that many.
  if (ok) ok = AVIStreamRead(sound, 0, AVISTREAMREAD_CONVENIENT, nullptr, 0, &bytes, &samples) == 0;
  if (ok) {
    out.resize(static_cast<size_t>(bytes));
    // An empty track succeeds without a second read; AviDemo's length check then refuses it.
    ok = bytes == 0 || AVIStreamRead(sound, 0, samples, out.data(), bytes, &bytes, &samples) == 0;
  }
  if (sound) AVIStreamRelease(sound);
  if (file) AVIFileRelease(file);
  if (!ok) error = path + ": no sound track to read";
  return ok;
}

// Adds the sine to the silent movie: its video packets are copied as they are.
bool AddSound(const std::string& silent, const std::string& path, std::string& error) {
  PAVIFILE file = nullptr;
  PAVISTREAM video = nullptr;
  HRESULT r = AVIFileOpenA(&file, silent.c_str(), OF_READ, nullptr);
  if (r == AVIERR_OK) r = AVIFileGetStream(file, &video, streamtypeVIDEO, 0);
  SineStream sine;
  if (r == AVIERR_OK) {
    // The entries of streams and list belong together by index: the video is first and the sine
    // second. The option structures are all zero.
    PAVISTREAM streams[2] = {video, &sine};
    AVICOMPRESSOPTIONS options[2] = {};
    LPAVICOMPRESSOPTIONS list[2] = {&options[0], &options[1]};
    r = AVISaveVA(path.c_str(), nullptr, nullptr, 2, streams, list);
  }
  // Releases run before the result is looked at, and both pointers start as null, so one path
  // serves success and each kind of failure.
  if (video) AVIStreamRelease(video);
  if (file) AVIFileRelease(file);
  if (r != AVIERR_OK)
    error = path + ": the sound track could not be added (" + Hex(static_cast<uint32_t>(r)) + ")";
  return r == AVIERR_OK;
}

// Three files build on each other: the silent movie, the same with sound, and that one saved
// again. The first failing step ends the demo with its message in error.
bool AviDemo(const std::string& dir, std::string& error) {
  const std::string folder = dir + "/formats";
  const std::string silent = folder + "/movie-silent.avi";
  const std::string movie = folder + "/movie.avi";
  const std::string resaved = folder + "/movie-resaved.avi";
  AVIFileInit();
  // The destructor calls AVIFileExit on each return path, which balances the AVIFileInit above.
  struct Library {
    ~Library() { AVIFileExit(); }
  } library;
  host::Status status = host::ExportFile(MakeMovie(), silent, {});
  if (!status.ok) {
    error = silent + ": " + status.message;
    return false;
  }
  if (!AddSound(silent, movie, error)) return false;
  host::ConvertReport report;
  status = host::ConvertFile(movie, resaved, {}, report);
  if (!status.ok) {
    error = resaved + ": " + status.message;
    return false;
  }
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
  if (!ReadSound(movie, before, error) || !ReadSound(resaved, after, error)) return false;
  // Checks the first file against the expected 44100 bytes before the two are compared; otherwise
  // two tracks that were equally short would count as a match.
  if (before.size() != static_cast<size_t>(SineStream::kSamples) * 2) {
    error = movie + ": " + std::to_string(before.size()) + " bytes of sound, not " +
            std::to_string(SineStream::kSamples * 2);
    return false;
  }
  if (after != before) {
    error = resaved + ": the sound track changed in the second save";
    return false;
  }
  const std::string summary =
      "movie.avi: " + std::to_string(kWidth) + " x " + std::to_string(kHeight) + ", " +
      std::to_string(report.frames) + " frames at 25 per second, " +
      std::to_string(SineStream::kSamples) + " samples of a " + std::to_string(int(kTone)) +
      " Hz sine (16-bit mono, " + std::to_string(kSampleRate) + " Hz)\n" +
      "movie-resaved.avi: saved again through the AVI import and export; the sound is the same " +
      std::to_string(after.size()) + " bytes\n";
  std::fprintf(stderr, "demo: movie re-saved with its %zu bytes of sound unchanged\n",
               after.size());
  // The summary is part of the step: if it cannot be written, the demo fails although the movies
  // are good.
  return WriteTextFile(folder + "/movie-avi.txt", summary, error);
}

const DemoStepRegistration kAviStep(
    {"AVI movie with sound (formats/movie*.avi, formats/movie-avi.txt)", 52, AviDemo});

}  // namespace
}  // namespace kelv::cli
