// Arbitrary bytes as a downloaded picture: the header check must never crash or read past the
// bytes, a size it reports is one the header declares, and nothing beyond the budget gets by.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "services/http.h"
#include "services/image_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  const auto header = jade::ReadImageHeader(bytes);
  if (header) {
    if (header->width <= 0 || header->height <= 0) std::abort();
    const bool png = size >= 33 && data[0] == 0x89 && data[1] == 'P';
    const bool jpeg = size >= 4 && data[0] == 0xff && data[1] == 0xd8;
    if (header->format == jade::ImageFormat::Png ? !png : !jpeg) std::abort();
    if (header->format == jade::ImageFormat::Jpeg && (header->width > 0xffff || header->height > 0xffff))
      std::abort();
  }
  // The default decoder and the decoder hook's gate keep the budget.
  const std::vector<unsigned char> copy(bytes.begin(), bytes.end());
  if (jade::SpritePtr s = jade::Http::DecodeImage(copy)) {
    if (!header || header->format != jade::ImageFormat::Png || !jade::WithinImageBudget(*header) ||
        s->width != header->width || s->height != header->height)
      std::abort();
  }
  return 0;
}
