#pragma once
#include <optional>
#include <span>
#include <string>

namespace jade {

enum class ImageFormat { Png, Jpeg };

struct ImageHeader {
  ImageFormat format = ImageFormat::Png;
  int width = 0;
  int height = 0;
};

// Pictures from outside the app (promotion pictures, house adverts) are small. A few hundred KB
// of compressed data can declare a picture whose pixels take hundreds of MB, so anything larger
// than this is refused from its header, before a decoder allocates anything.
inline constexpr int kMaxImageSide = 4096;
inline constexpr long long kMaxImagePixels = 2048LL * 2048;

// The format and declared size of a PNG (signature, then an IHDR with a valid CRC, depth and
// colour type) or a JPEG (SOI, then well-formed segments up to its first frame header), read from
// the header alone. nullopt for anything else and for a header cut short or malformed.
std::optional<ImageHeader> ReadImageHeader(std::span<const unsigned char> bytes);

// Within kMaxImageSide on each side and kMaxImagePixels in all.
bool WithinImageBudget(const ImageHeader& header);

// Why the header alone refuses the bytes ("not a PNG or JPEG picture", "W x H pixels, beyond the
// picture budget"); empty when it lets them through to a decoder.
std::string HeaderRefusal(std::span<const unsigned char> bytes);

// Whether a JPEG's segments and scans run whole up to its end marker, as one cut short does not.
// For a decoder that would fill a missing part in grey; it says nothing of the data inside a scan.
bool JpegIsWhole(std::span<const unsigned char> bytes);

// Whether a PNG's chunks run whole from its header to its end chunk, each with a valid CRC and with
// image data among them. For a check that keeps no pixels where no streaming decoder is at hand
// (the browser): it says nothing of the compressed data inside the chunks.
bool PngIsWhole(std::span<const unsigned char> bytes);

}  // namespace jade
