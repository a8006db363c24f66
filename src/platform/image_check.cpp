/*
 * Tells whether bytes decode as a picture. With libpng, a PNG within the budget is read row by row
 * into one reused buffer, and any libpng error jumps back to a single cleanup point. Everything
 * else goes to the installed decoder.
 */
#include "platform/image_check.h"

#include <csetjmp>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "platform/http.h"
#include "platform/image_header.h"

#ifdef JADE_HAVE_LIBPNG
#include <png.h>
#endif

namespace jade {

namespace {

#ifdef JADE_HAVE_LIBPNG
// A read position over borrowed bytes; `at` never passes the end, so the remaining size cannot
// wrap below zero.
struct Source {
  std::span<const unsigned char> bytes;
  size_t at = 0;
};

void ReadFromSource(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  // With 10 bytes and `at` at 8, a request for 4 exceeds the 2 left. png_error does not return, so
  // the copy is never reached.
  if (length > source->bytes.size() - source->at) png_error(png, "cut short");
  std::memcpy(out, source->bytes.data() + source->at, length);
  source->at += length;
}

void Silent(png_structp, png_const_charp) {}
// libpng requires that an error handler does not return; this one lands in the setjmp branch below
// with a nonzero value.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool PngDecodesRowByRow(std::span<const unsigned char> bytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &Fail, &Silent);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  Source source{bytes};
  // Declared before the jump point: what libpng leaves behind on an error is freed below.
  std::vector<unsigned char> row;
  // Set only after the last read that can fail, so a jump back finds it still false.
  bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &source, &ReadFromSource);
    png_read_info(png, info);
    // Interlaced pictures take seven passes over the rows, others one. This must precede the info
    // update, which settles the row size used for the buffer.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    const png_uint_32 height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
    // Reads on to the end chunk, so a file cut off after its last row also fails.
    png_read_end(png, nullptr);
    ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}
#endif

}  // namespace

bool ImageDecodes(const std::vector<unsigned char>& bytes) {
#ifdef JADE_HAVE_LIBPNG
  // The budget is tested first, so an oversized picture never gets a row buffer.
  if (const std::optional<ImageHeader> header = ReadImageHeader(bytes); header && header->format == ImageFormat::Png)
    return WithinImageBudget(*header) && PngDecodesRowByRow(bytes);
#endif
  return Http::DecodeImage(bytes) != nullptr;  // the same header and budget check, then the decoder
}

}  // namespace jade
