#include "services/image_header.h"

#include <cstring>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace jade {

namespace {

std::uint32_t Crc32(const unsigned char* data, std::size_t size) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

std::uint32_t Be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
unsigned Be16(const unsigned char* p) { return (unsigned{p[0]} << 8) | p[1]; }

std::optional<ImageHeader> PngHeader(std::span<const unsigned char> b) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Signature, IHDR length and type, 13 bytes of IHDR, its CRC.
  if (b.size() < 8 + 8 + 13 + 4) return std::nullopt;
  const unsigned char* p = b.data();
  if (!std::equal(kSignature, kSignature + 8, p)) return std::nullopt;
  if (Be32(p + 8) != 13 || !std::equal(p + 12, p + 16, reinterpret_cast<const unsigned char*>("IHDR")))
    return std::nullopt;
  if (Crc32(p + 12, 4 + 13) != Be32(p + 29)) return std::nullopt;
  const std::uint32_t width = Be32(p + 16), height = Be32(p + 20);
  const int depth = p[24], colour = p[25];
  // PNG caps both at 2^31 - 1.
  if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return std::nullopt;
  bool formatOk = false;
  switch (colour) {
    case 0: formatOk = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 3: formatOk = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 2: case 4: case 6: formatOk = depth == 8 || depth == 16; break;
    default: break;
  }
  if (!formatOk || p[26] != 0 || p[27] != 0 || p[28] > 1) return std::nullopt;
  return ImageHeader{ImageFormat::Png, static_cast<int>(width), static_cast<int>(height)};
}

// Frame headers: C0 to CF except DHT (C4), JPG (C8) and DAC (CC).
bool IsStartOfFrame(unsigned char marker) {
  return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

std::optional<ImageHeader> JpegHeader(std::span<const unsigned char> b) {
  if (b.size() < 4 || b[0] != 0xff || b[1] != 0xd8) return std::nullopt;
  std::size_t pos = 2;
  for (;;) {
    if (pos >= b.size() || b[pos] != 0xff) return std::nullopt;
    while (pos < b.size() && b[pos] == 0xff) ++pos;  // fill bytes
    if (pos >= b.size()) return std::nullopt;
    const unsigned char marker = b[pos++];
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length, no payload
    // A scan, an end or a second start before any frame header: no size was declared.
    if (marker == 0x00 || marker == 0xd8 || marker == 0xd9 || marker == 0xda) return std::nullopt;
    if (b.size() - pos < 2) return std::nullopt;
    const unsigned length = Be16(b.data() + pos);
    if (length < 2 || b.size() - pos < length) return std::nullopt;
    if (IsStartOfFrame(marker)) {
      // Precision, height, width, component count, then three bytes per component.
      if (length < 8) return std::nullopt;
      const unsigned char* f = b.data() + pos + 2;
      const unsigned height = Be16(f + 1), width = Be16(f + 3), components = f[5];
      if (height == 0 || width == 0 || components == 0 || length != 8 + 3 * components) return std::nullopt;
      return ImageHeader{ImageFormat::Jpeg, static_cast<int>(width), static_cast<int>(height)};
    }
    pos += length;
  }
}

}  // namespace

std::optional<ImageHeader> ReadImageHeader(std::span<const unsigned char> bytes) {
  if (auto png = PngHeader(bytes)) return png;
  return JpegHeader(bytes);
}

bool WithinImageBudget(const ImageHeader& header) {
  return header.width > 0 && header.height > 0 && header.width <= kMaxImageSide &&
         header.height <= kMaxImageSide &&
         static_cast<long long>(header.width) * header.height <= kMaxImagePixels;
}

std::string HeaderRefusal(std::span<const unsigned char> bytes) {
  const std::optional<ImageHeader> header = ReadImageHeader(bytes);
  if (!header) return "not a PNG or JPEG picture";
  if (!WithinImageBudget(*header))
    return std::to_string(header->width) + " x " + std::to_string(header->height) +
           " pixels, beyond the picture budget";
  return "";
}

bool PngIsWhole(std::span<const unsigned char> b) {
  if (!ReadImageHeader(b) || b.size() < 8 || b[0] != 0x89) return false;
  std::size_t pos = 8;
  bool data = false;
  while (b.size() - pos >= 12) {
    const std::uint32_t length = Be32(b.data() + pos);
    if (length > b.size() - pos - 12) return false;
    const unsigned char* type = b.data() + pos + 4;
    if (Crc32(type, 4 + std::size_t{length}) != Be32(type + 4 + length)) return false;
    if (std::memcmp(type, "IDAT", 4) == 0) data = true;
    if (std::memcmp(type, "IEND", 4) == 0) return data;
    pos += 12 + std::size_t{length};
  }
  return false;
}

bool JpegIsWhole(std::span<const unsigned char> b) {
  if (b.size() < 4 || b[0] != 0xff || b[1] != 0xd8) return false;
  std::size_t pos = 2;
  bool frame = false, scan = false;
  for (;;) {
    if (pos >= b.size() || b[pos] != 0xff) return false;
    while (pos < b.size() && b[pos] == 0xff) ++pos;  // fill bytes
    if (pos >= b.size()) return false;
    const unsigned char marker = b[pos++];
    if (marker == 0xd9) return frame && scan;
    if (marker == 0x00 || marker == 0xd8) return false;
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    if (b.size() - pos < 2) return false;
    const unsigned length = Be16(b.data() + pos);
    if (length < 2 || b.size() - pos < length) return false;
    pos += length;
    if (IsStartOfFrame(marker)) frame = true;
    if (marker != 0xda) continue;
    if (!frame) return false;
    scan = true;
    // The scan's coded data: up to the first marker that is neither a stuffed zero nor a restart.
    for (;; ++pos) {
      if (b.size() - pos < 2) return false;
      if (b[pos] != 0xff) continue;
      const unsigned char next = b[pos + 1];
      if (next == 0x00 || (next >= 0xd0 && next <= 0xd7)) {
        ++pos;
        continue;
      }
      if (next != 0xff) break;
    }
  }
}

}  // namespace jade
