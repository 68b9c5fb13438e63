// Filtering and deflating a picture's rows in bands on every core.
#include "fileformats/png/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define KELV_NO_THREADS 1
#else
#include <thread>
#endif

namespace kelv {
namespace {

// deflate's window: a band is primed with this much of what comes before it.
constexpr size_t kWindow = 32768;
constexpr size_t kBandBytes = size_t{1} << 20;

inline uint32_t Magnitude(uint8_t v) {
  return v < 128 ? v : 256u - v;
}

inline uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int p = b - c;
  const int q = a - c;
  const int pa = p < 0 ? -p : p;
  const int pb = q < 0 ? -q : q;
  const int pc = (p + q) < 0 ? -(p + q) : p + q;
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Runs work(i) for i in [0, count) on up to `threads` threads, the calling one among them.
void ForEachInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
#if KELV_NO_THREADS
  (void)threads;
  for (size_t i = 0; i < count; ++i) work(i);
#else
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<size_t>(threads, count));
  std::atomic<size_t> next{0};
  auto loop = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(loop);
  loop();
  for (std::thread& t : pool) t.join();
#endif
}

struct DeflateEnd {
  void operator()(z_stream* s) const {
    deflateEnd(s);
    delete s;
  }
};

// Deflates rows [first, last) of the filtered data as raw deflate, flushing every
// flushRows rows, the last band finishing the stream. False when out of memory.
bool DeflateBand(const PngBands& layout, const uint8_t* data, uint32_t first, uint32_t last,
                 bool final, std::vector<uint8_t>* out) {
  const size_t stride = layout.rowBytes + 1;
  std::unique_ptr<z_stream, DeflateEnd> stream(new z_stream{});
  // Filtered rows compress best with the filtered strategy, as the reference library
  // sets it whenever a filter other than none is offered.
  if (deflateInit2(stream.get(), layout.level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) {
    stream.release();
    return false;
  }
  const size_t start = size_t{first} * stride;
  if (start > 0) {
    const size_t length = std::min(start, kWindow);
    if (deflateSetDictionary(stream.get(), data + start - length, static_cast<uInt>(length)) !=
        Z_OK) {
      return false;
    }
  }
  const size_t bytes = size_t{last - first} * stride;
  out->resize(deflateBound(stream.get(), static_cast<uLong>(bytes)) + 64);
  size_t written = 0;
  for (uint32_t row = first; row < last; row += layout.flushRows) {
    const uint32_t end = std::min(last, row + layout.flushRows);
    const bool finish = final && end == last;
    stream->next_in = const_cast<Bytef*>(data + size_t{row} * stride);
    stream->avail_in = static_cast<uInt>(size_t{end - row} * stride);
    int status;
    do {
      if (out->size() - written < 64) out->resize(out->size() * 2);
      stream->next_out = out->data() + written;
      stream->avail_out = static_cast<uInt>(out->size() - written);
      status = deflate(stream.get(), finish ? Z_FINISH : Z_SYNC_FLUSH);
      written = out->size() - stream->avail_out;
      if (status == Z_STREAM_ERROR) return false;
    } while (stream->avail_out == 0 || (finish && status != Z_STREAM_END));
  }
  out->resize(written);
  return true;
}

}  // namespace

void FilterPngRow(const uint8_t* row, const uint8_t* previous, size_t rowBytes,
                  uint32_t bytesPerPixel, uint8_t* out) {
  const size_t bpp = std::min<size_t>(bytesPerPixel, rowBytes);
  uint8_t* best = out + 1;
  // None: the row itself.
  size_t least = 0;
  for (size_t i = 0; i < rowBytes; ++i) least += Magnitude(row[i]);
  std::memcpy(best, row, rowBytes);
  out[0] = kPngFilterNone;
  // Each other type into a trial row, kept when it sums less; a sum that has already
  // passed the least stops early.
  std::vector<uint8_t> trial(rowBytes);
  auto consider = [&](uint8_t type, auto predict) {
    size_t sum = 0;
    size_t i = 0;
    for (; i < rowBytes && sum <= least; ++i) {
      trial[i] = static_cast<uint8_t>(row[i] - predict(i));
      sum += Magnitude(trial[i]);
    }
    if (i < rowBytes || sum >= least) return;
    least = sum;
    std::memcpy(best, trial.data(), rowBytes);
    out[0] = type;
  };
  consider(kPngFilterSub, [&](size_t i) -> uint8_t { return i < bpp ? 0 : row[i - bpp]; });
  consider(kPngFilterPaeth, [&](size_t i) -> uint8_t {
    return i < bpp ? previous[i] : Paeth(row[i - bpp], previous[i], previous[i - bpp]);
  });
}

uint32_t PngBandRows(const PngBands& layout) {
  const size_t interval = size_t{layout.flushRows} * (layout.rowBytes + 1);
  const size_t intervals = std::max<size_t>(1, (kBandBytes + interval - 1) / interval);
  return static_cast<uint32_t>(std::min<size_t>(intervals * layout.flushRows, UINT32_MAX));
}

bool DeflatePngRows(const PngBands& layout, const PngRowSource& rows, unsigned threads,
                    std::vector<uint8_t>* out) {
  const size_t stride = layout.rowBytes + 1;
  const uint32_t height = layout.height;
  const uint32_t bandRows = PngBandRows(layout);
  const size_t bands = (size_t{height} + bandRows - 1) / bandRows;
  std::vector<uint8_t> filtered(stride * height);

  // Filtering needs only the unfiltered row above, so every band filters alone.
  ForEachInParallel(bands, threads, [&](size_t band) {
    const uint32_t first = static_cast<uint32_t>(band * bandRows);
    const uint32_t last = std::min(height, first + bandRows);
    std::vector<uint8_t> above(layout.rowBytes, 0), current(layout.rowBytes);
    if (first > 0) rows(first - 1, above.data());
    for (uint32_t y = first; y < last; ++y) {
      rows(y, current.data());
      FilterPngRow(current.data(), above.data(), layout.rowBytes, layout.bytesPerPixel,
                   filtered.data() + size_t{y} * stride);
      above.swap(current);
    }
  });

  std::vector<std::vector<uint8_t>> pieces(bands);
  std::vector<uLong> checksums(bands);
  std::atomic<bool> failed{false};
  ForEachInParallel(bands, threads, [&](size_t band) {
    const uint32_t first = static_cast<uint32_t>(band * bandRows);
    const uint32_t last = std::min(height, first + bandRows);
    const uint8_t* begin = filtered.data() + size_t{first} * stride;
    checksums[band] = adler32_z(adler32_z(0, nullptr, 0), begin, size_t{last - first} * stride);
    if (!DeflateBand(layout, filtered.data(), first, last, band + 1 == bands, &pieces[band])) {
      failed = true;
    }
  });
  if (failed) return false;

  // The zlib header of a 32 KB window at the best level; then the bands in order and the
  // Adler-32 of all the filtered bytes.
  out->push_back(0x78);
  out->push_back(0xDA);
  uLong adler = adler32_z(0, nullptr, 0);
  for (size_t band = 0; band < bands; ++band) {
    out->insert(out->end(), pieces[band].begin(), pieces[band].end());
    const uint32_t first = static_cast<uint32_t>(band * bandRows);
    const uint32_t last = std::min(height, first + bandRows);
    adler = adler32_combine(adler, checksums[band],
                            static_cast<z_off_t>(size_t{last - first} * stride));
  }
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(adler >> shift));
  return true;
}

}  // namespace kelv
