#include "services/image_check.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "services/http.h"
#include "services/image_header.h"

#ifdef JADE_HAVE_LIBPNG
#include <png.h>
#endif
#ifdef JADE_HAVE_LIBJPEG
#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>
#endif

namespace jade {

namespace {

#if defined(JADE_HAVE_LIBPNG) || defined(JADE_HAVE_LIBJPEG)
void Say(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}
#endif

#ifdef JADE_HAVE_LIBPNG
// What one read hands libpng: the bytes, how far it has come, and why it stopped.
struct PngSource {
  std::span<const unsigned char> bytes;
  size_t at = 0;
  char failure[160] = "";
};

void ReadFromSource(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->bytes.size() - source->at) png_error(png, "cut short");
  std::memcpy(out, source->bytes.data() + source->at, length);
  source->at += length;
}

void Silent(png_structp, png_const_charp) {}
[[noreturn]] void Fail(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->failure, sizeof source->failure, "%s", message);
  png_longjmp(png, 1);
}

// Every ancillary chunk libpng knows but transparency, skipped unread like the unknown ones: with
// its defaults libpng inflates compressed text and keeps it, up to 1000 chunks of 8 MB each, from
// a few KB of file apiece. The pixels need none of them.
constexpr png_byte kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";

void Bound(png_structp png) {
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
  png_set_chunk_cache_max(png, 8);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, sizeof kSkippedChunks / 5);
}

// Reads a PNG through its end chunk within the bounds. With `pixels`, the whole picture into it as
// RGBA; without, each row into one row's memory, dropped at once.
bool ReadPng(std::span<const unsigned char> bytes, std::vector<unsigned char>* pixels, std::string* why) {
  PngSource source{bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, &Fail, &Silent);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    Say(why, "out of memory");
    return false;
  }
  // Declared before the jump point: what libpng leaves behind on an error is freed below.
  std::vector<unsigned char> row;
  std::vector<png_bytep> rows;
  bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &source, &ReadFromSource);
    Bound(png);
    png_read_info(png, info);
    if (pixels) {
      png_set_expand(png);  // palette, grey below 8 bits and transparency to 8-bit channels
      png_set_strip_16(png);
      png_set_gray_to_rgb(png);
      png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (pixels) {
      if (rowBytes != size_t{width} * 4) png_error(png, "unexpected row layout");
      pixels->resize(rowBytes * height);
      rows.resize(height);
      for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels->data() + y * rowBytes;
      png_read_image(png, rows.data());
    } else {
      row.resize(rowBytes);
      for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
    }
    png_read_end(png, nullptr);
    ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) Say(why, std::string("does not decode whole: ") + source.failure);
  return ok;
}
#endif

#ifdef JADE_HAVE_LIBJPEG
struct JpegFailure {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
};

[[noreturn]] void JpegFail(j_common_ptr c) {
  auto* failure = reinterpret_cast<JpegFailure*>(c->err);
  (*c->err->format_message)(c, failure->message);
  std::longjmp(failure->jump, 1);
}

// libjpeg only warns of data missing or damaged and fills the rest in grey: those warnings fail
// the picture. Others (an unknown JFIF revision, say) leave the pixels whole.
void JpegMessage(j_common_ptr c, int level) {
  if (level >= 0) return;  // trace messages
  switch (c->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      JpegFail(c);
    default:
      ++c->err->num_warnings;
  }
}

bool ReadJpeg(std::span<const unsigned char> bytes, const ImageHeader& header, std::vector<unsigned char>& pixels,
              std::string* why) {
  jpeg_decompress_struct cinfo{};
  JpegFailure failure;
  cinfo.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = &JpegFail;
  failure.manager.emit_message = &JpegMessage;
  bool ok = false;
  if (setjmp(failure.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The frame read is the one the budget was checked against; four channels are CMYK or YCCK,
    // which the browser's decoder does not read either.
    if (cinfo.image_width != static_cast<JDIMENSION>(header.width) ||
        cinfo.image_height != static_cast<JDIMENSION>(header.height)) {
      std::snprintf(failure.message, sizeof failure.message, "its frame is not the one its header declares");
      std::longjmp(failure.jump, 1);
    }
    if (cinfo.num_components == 4) {
      std::snprintf(failure.message, sizeof failure.message, "CMYK colours are not read");
      std::longjmp(failure.jump, 1);
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const size_t rowBytes = size_t{cinfo.output_width} * 4;
    pixels.resize(rowBytes * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.data() + cinfo.output_scanline * rowBytes;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);  // reads up to the end marker
    ok = true;
  }
  jpeg_destroy_decompress(&cinfo);
  if (!ok) Say(why, std::string("does not decode whole: ") + failure.message);
  return ok;
}
#endif

}  // namespace

bool ImageDecodes(const std::vector<unsigned char>& bytes, std::string* why) {
#ifdef JADE_HAVE_LIBPNG
  if (const std::optional<ImageHeader> header = ReadImageHeader(bytes); header && header->format == ImageFormat::Png) {
    if (std::string refusal = HeaderRefusal(bytes); !refusal.empty()) {
      Say(why, std::move(refusal));
      return false;
    }
    return ReadPng(bytes, nullptr, why);
  }
#else
  // No decoder that keeps no pixels here: a PNG is checked from its header and its chunks, and its
  // pixels are made only when it is shown, so that a check at load leaves no megabytes behind in a
  // heap that never shrinks (a browser's).
  if (const std::optional<ImageHeader> header = ReadImageHeader(bytes); header && header->format == ImageFormat::Png) {
    if (std::string refusal = HeaderRefusal(bytes); !refusal.empty()) {
      if (why) *why = std::move(refusal);
      return false;
    }
    if (PngIsWhole(bytes)) return true;
    if (why) *why = "does not decode whole: its chunks are cut short or damaged";
    return false;
  }
#endif
  return Http::DecodeImage(bytes, why) != nullptr;  // the same header and budget check, then the decoder
}

#if defined(JADE_HAVE_LIBPNG) && defined(JADE_HAVE_LIBJPEG)
SpritePtr DecodeImageWhole(const std::vector<unsigned char>& bytes, std::string* why) {
  if (std::string refusal = HeaderRefusal(bytes); !refusal.empty()) {
    Say(why, std::move(refusal));
    return nullptr;
  }
  const ImageHeader header = *ReadImageHeader(bytes);
  auto pixels = std::make_shared<std::vector<unsigned char>>();
  const bool ok = header.format == ImageFormat::Png ? ReadPng(bytes, pixels.get(), why)
                                                    : ReadJpeg(bytes, header, *pixels, why);
  if (!ok) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  sprite->width = header.width;
  sprite->height = header.height;
  sprite->rgba = std::move(pixels);
  return sprite;
}
#endif

}  // namespace jade
