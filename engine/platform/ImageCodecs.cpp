// PNG files through libpng and JPEG files through libjpeg, into 8-bit RGB or RGBA rows.
#include "engine/platform/ImageCodecs.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <csetjmp>
#include <cstring>
#include <memory>

namespace tavik2d {
namespace imagecodec {

namespace {

bool tooLarge(unsigned long width, unsigned long height, int mostSide, Decoded* out) {
    if (width <= static_cast<unsigned long>(mostSide) && height <= static_cast<unsigned long>(mostSide)) return false;
    out->width = width > 0x7fffffffUL ? 0x7fffffff : static_cast<int>(width);
    out->height = height > 0x7fffffffUL ? 0x7fffffff : static_cast<int>(height);
    return true;
}

// ---------------------------------------------------------------------------------------------
// PNG

struct PngSource {
    const unsigned char* data;
    size_t length;
    size_t at;
};

void readPngBytes(png_structp png, png_bytep into, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->length - source->at) png_error(png, "the file ends early");
    std::memcpy(into, source->data + source->at, count);
    source->at += count;
}

// The library reports through these; its errors end the decoding (longjmp back into decodePng).
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// What decodePng does past its jump point, in a frame of its own: its locals are not the jump
// point's, whose values a jump back would leave undefined.
void readPng(png_structp png, png_infop info, int mostSide, Decoded* out, std::vector<png_bytep>* rows,
             std::unique_ptr<unsigned char[]>* interlaced, volatile Outcome* outcome) {
    // Files that decoded before keep decoding: sums are not checked.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (tooLarge(width, height, mostSide, out)) {
        *outcome = Outcome::TooLarge;
        return;
    }
    // Eight bits a channel, palettes and grey widened to RGB, transparency to alpha.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if ((channels != 3 && channels != 4) || rowBytes != size_t(width) * size_t(channels)) return;
    if (passes > 1) {
        // Each pass fills part of every row, so the rows take their memory at once; it is left
        // untouched (not zeroed) until decoded, so a file cut short costs what it held.
        interlaced->reset(new unsigned char[rowBytes * height]);
        rows->resize(height);
        for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = interlaced->get() + rowBytes * y;
        png_read_image(png, rows->data());
        out->pixels.assign(interlaced->get(), interlaced->get() + rowBytes * height);
        interlaced->reset();
    } else {
        // Rows are given memory as they are decoded: a file cut short fails having used what it
        // held, not what it declared.
        out->pixels.reserve(rowBytes * height);
        for (png_uint_32 y = 0; y < height; ++y) {
            out->pixels.resize(rowBytes * (y + 1));
            png_read_row(png, out->pixels.data() + rowBytes * y, nullptr);
        }
    }
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->channels = channels;
    *outcome = Outcome::Decoded;
}

} // namespace

bool isPng(const unsigned char* data, size_t length) {
    return length >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

Outcome decodePng(const unsigned char* data, size_t length, int mostSide, Decoded* out) {
    *out = Decoded();
    if (!isPng(data, length)) return Outcome::NotDecodable;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return Outcome::NotDecodable;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Outcome::NotDecodable;
    }
    PngSource source{data, length, 0};
    png_set_read_fn(png, &source, readPngBytes);
    std::vector<png_bytep> rows;
    std::unique_ptr<unsigned char[]> interlaced;
    volatile Outcome outcome = Outcome::NotDecodable;
    if (setjmp(png_jmpbuf(png)) == 0) readPng(png, info, mostSide, out, &rows, &interlaced, &outcome);
    png_destroy_read_struct(&png, &info, nullptr);
    if (outcome != Outcome::Decoded) out->pixels = std::vector<unsigned char>();
    return outcome;
}

// ---------------------------------------------------------------------------------------------
// JPEG

namespace {

// Progressive files are decoded once per scan: a small file of many scans of a large picture
// would take minutes. No encoder makes more than a few dozen.
constexpr int kMostScans = 256;
// What the library may hold besides the pixels (a progressive file keeps every coefficient).
constexpr long kMostJpegMemory = 1L << 30;

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
void jpegMessage(j_common_ptr) {}

// Data that end early, or stop making sense, end the decoding: the library would go on over
// the whole declared picture from bytes it makes up (a file of two hundred bytes that declares a
// hundred million pixels took half a minute). Other warnings it mends as it goes.
void jpegWarning(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_ARITH_BAD_CODE) jpegError(cinfo);
}

void jpegProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (decompress->input_scan_number > kMostScans) jpegError(cinfo);
    }
}

// What decodeJpeg does past its jump point, in a frame of its own (see readPng).
void readJpeg(j_decompress_ptr cinfo, jpeg_progress_mgr* progress, const unsigned char* data, size_t length,
              int mostSide, Decoded* out, std::vector<unsigned char>* cmyk, volatile Outcome* outcome) {
    cinfo->progress = progress;
    cinfo->mem->max_memory_to_use = kMostJpegMemory;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(cinfo, TRUE);
    if (tooLarge(cinfo->image_width, cinfo->image_height, mostSide, out)) {
        *outcome = Outcome::TooLarge;
        return;
    }
    // Four-channel files are inverted CMYK as their writers store them, turned into RGB here.
    const bool fourChannels = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = fourChannels ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(cinfo);
    const size_t width = cinfo->output_width, height = cinfo->output_height;
    if (static_cast<size_t>(cinfo->output_components) != (fourChannels ? 4u : 3u)) return;
    // Rows are given memory as they are decoded, as a PNG's are.
    out->pixels.reserve(width * height * 3);
    if (fourChannels) cmyk->resize(width * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        out->pixels.resize((size_t(cinfo->output_scanline) + 1) * width * 3);
        unsigned char* row = out->pixels.data() + size_t(cinfo->output_scanline) * width * 3;
        JSAMPROW into = fourChannels ? cmyk->data() : row;
        if (jpeg_read_scanlines(cinfo, &into, 1) != 1) return;
        if (!fourChannels) continue;
        for (size_t x = 0; x < width; ++x) {
            const unsigned k = (*cmyk)[x * 4 + 3];
            for (size_t c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<unsigned char>((*cmyk)[x * 4 + c] * k / 255);
        }
    }
    jpeg_finish_decompress(cinfo);
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->channels = 3;
    *outcome = Outcome::Decoded;
}

} // namespace

bool isJpeg(const unsigned char* data, size_t length) {
    return length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

Outcome decodeJpeg(const unsigned char* data, size_t length, int mostSide, Decoded* out) {
    *out = Decoded();
    if (!isJpeg(data, length) || length > 0xffffffffUL) return Outcome::NotDecodable;
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegError;
    error.manager.output_message = jpegMessage;
    error.manager.emit_message = jpegWarning;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = jpegProgress;
    std::vector<unsigned char> cmyk;
    volatile Outcome outcome = Outcome::NotDecodable;
    jpeg_create_decompress(&cinfo);
    if (setjmp(error.jump) == 0) readJpeg(&cinfo, &progress, data, length, mostSide, out, &cmyk, &outcome);
    jpeg_destroy_decompress(&cinfo);
    if (outcome != Outcome::Decoded) out->pixels = std::vector<unsigned char>();
    return outcome;
}

} // namespace imagecodec
} // namespace tavik2d
