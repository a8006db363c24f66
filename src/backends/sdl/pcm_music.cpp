#include "backends/sdl/pcm_music.h"

#include <algorithm>
#include <cstring>

namespace jade {

namespace {

std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::int16_t Clamp(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// Two stereo output frames per source frame from the window a..d on through `src`, added to
// `out`; the window is left on the last four source frames. In blocks, so that the compiler can
// make the sums wide: a sample's filter reads the block, not the sums before it.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-vectorize")))
#endif
void MixHalfRateMono(const std::int16_t* src, size_t n, int& a, int& b, int& c, int& d, std::int16_t* out,
                     int volume) {
  constexpr size_t kBlock = 256;
  int t[kBlock + 4];
  int mono[2 * kBlock];  // past 16 bits: the filter overshoots
  while (n > 0) {
    const size_t m = std::min(n, kBlock);
    t[0] = a;
    t[1] = b;
    t[2] = c;
    t[3] = d;
    for (size_t k = 0; k < m; ++k) t[4 + k] = src[k];
    // Step k's window is t[k..k+3].
    for (size_t k = 0; k < m; ++k) {
      mono[2 * k] = (t[k + 1] * volume) >> 7;
      mono[2 * k + 1] = (((9 * (t[k + 1] + t[k + 2]) - t[k] - t[k + 3] + 8) >> 4) * volume) >> 7;
    }
    for (size_t j = 0; j < 2 * m; ++j) {
      out[2 * j] = Clamp(out[2 * j] + mono[j]);
      out[2 * j + 1] = Clamp(out[2 * j + 1] + mono[j]);
    }
    a = t[m];
    b = t[m + 1];
    c = t[m + 2];
    d = t[m + 3];
    src += m;
    out += 4 * m;
    n -= m;
  }
}

}  // namespace

std::unique_ptr<PcmMusic> PcmMusic::Open(const std::filesystem::path& path, int deviceRate, bool loop) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  std::unique_ptr<PcmMusic> m(new PcmMusic());
  m->file_ = f;
  unsigned char riff[12];
  if (std::fread(riff, 1, 12, f) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return nullptr;
  bool format = false;
  for (;;) {
    unsigned char head[8];
    if (std::fread(head, 1, 8, f) != 8) return nullptr;
    const std::uint32_t size = U32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || std::fread(fmt, 1, 16, f) != 16) return nullptr;
      const int tag = U16(fmt), channels = U16(fmt + 2), bits = U16(fmt + 14);
      const long rate = static_cast<long>(U32(fmt + 4));
      if (tag != 1 || bits != 16 || channels < 1 || channels > 2) return nullptr;
      if (rate == deviceRate)
        m->twice_ = false;
      else if (rate * 2 == deviceRate)
        m->twice_ = true;
      else
        return nullptr;
      m->channels_ = channels;
      format = true;
      if (std::fseek(f, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR) != 0) return nullptr;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!format) return nullptr;
      m->dataStart_ = std::ftell(f);
      m->dataFrames_ = size / static_cast<std::uint32_t>(2 * m->channels_);
      break;
    } else if (std::fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
      return nullptr;
    }
  }
  if (m->dataFrames_ == 0) return nullptr;
  // Read in pieces of its own size: the file's stream buffer would only copy them once more.
  std::setvbuf(f, nullptr, _IONBF, 0);
  m->loop_ = loop;
  m->buffer_.resize(static_cast<size_t>(kReadFrames) * static_cast<size_t>(m->channels_));
  // The window opens on the first frame, with silence before it (or, looping, the last frames
  // would be as good; silence keeps the first play's start exact).
  for (int k = 1; k < 4; ++k) m->Next(m->window_[k]);
  return m;
}

PcmMusic::~PcmMusic() {
  if (file_) std::fclose(file_);
}

bool PcmMusic::Refill() {
  at_ = have_ = 0;
  if (readFrames_ == dataFrames_) {
    if (!loop_) return false;
    if (std::fseek(file_, dataStart_, SEEK_SET) != 0) return false;
    readFrames_ = 0;
  }
  const std::uint32_t want = std::min<std::uint32_t>(kReadFrames, dataFrames_ - readFrames_);
  const size_t got = std::fread(buffer_.data(), static_cast<size_t>(2 * channels_), want, file_);
  readFrames_ += static_cast<std::uint32_t>(got);
  if (got < want) readFrames_ = dataFrames_;  // cut short: the file ends here
  have_ = got;
  return got > 0;
}

void PcmMusic::Next(std::int16_t s[2]) {
  if (at_ == have_ && (drained_ || !Refill())) {
    drained_ = true;
    ++pastEnd_;
    s[0] = s[1] = 0;
    return;
  }
  const std::int16_t* p = buffer_.data() + at_ * static_cast<size_t>(channels_);
  s[0] = p[0];
  s[1] = channels_ == 2 ? p[1] : p[0];
  ++at_;
}

void PcmMusic::MixInto(std::int16_t* out, int frames, int volume) {
  if (ended()) return;
  // The window in locals: the loop stays in registers.
  int w[4][2];
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 2; ++c) w[k][c] = window_[k][c];
  bool half = half_, ended = false;
  for (int i = 0; i < frames; ++i) {
    if (twice_ && channels_ == 1 && !half && at_ < have_ && frames - i >= 2) {
      // The shipped music's case (mono at half the rate) over the frames read: two output frames
      // per source frame, one channel's sums for both, no call per frame.
      const size_t n = std::min(static_cast<size_t>(frames - i) / 2, have_ - at_);
      int a = w[0][0], b = w[1][0], c = w[2][0], d = w[3][0];
      MixHalfRateMono(buffer_.data() + at_, n, a, b, c, d, out + 2 * i, volume);
      w[0][0] = w[0][1] = a;
      w[1][0] = w[1][1] = b;
      w[2][0] = w[2][1] = c;
      w[3][0] = w[3][1] = d;
      at_ += n;
      i += static_cast<int>(2 * n) - 1;
      continue;
    }
    int v0 = w[1][0], v1 = w[1][1];
    if (half) {
      v0 = (9 * (w[1][0] + w[2][0]) - w[0][0] - w[3][0] + 8) >> 4;
      v1 = (9 * (w[1][1] + w[2][1]) - w[0][1] - w[3][1] + 8) >> 4;
    }
    out[2 * i] = Clamp(out[2 * i] + ((v0 * volume) >> 7));
    out[2 * i + 1] = Clamp(out[2 * i + 1] + ((v1 * volume) >> 7));
    if (twice_ && !half) {
      half = true;
      continue;
    }
    half = false;
    for (int k = 0; k < 3; ++k) {
      w[k][0] = w[k + 1][0];
      w[k][1] = w[k + 1][1];
    }
    std::int16_t next[2];
    Next(next);
    w[3][0] = next[0];
    w[3][1] = next[1];
    // The window's "now" past the data's end: every frame has been played.
    if (pastEnd_ >= 3) {
      ended = true;
      break;
    }
  }
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 2; ++c) window_[k][c] = static_cast<std::int16_t>(w[k][c]);
  half_ = half;
  if (ended) ended_.store(true, std::memory_order_relaxed);
}

}  // namespace jade
