/*
 * Hands a picture of fixed size to libpng one row at a time, dropping each pixel's alpha byte on
 * the way. libpng reports its faults by longjmp; they end here as a std::runtime_error, thrown
 * after libpng's structures are released. The unique_ptr closes the file on every way out.
 */
#include "tools/PngFile.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void WritePng(const pixels::Picture& picture, const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot create " + path);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, because info stays null when png is null.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("cannot start a PNG for " + path);
    }
    // The picture is opaque: its alpha byte is left out, a quarter smaller.
    std::vector<png_byte> row(std::size_t(pixels::Picture::kWidth) * 3);
    // A libpng fault in the calls below resumes here. The file and the row buffer are constructed
    // before this point, so the jump skips no destructor of theirs.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, pixels::Picture::kWidth, pixels::Picture::kHeight, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < pixels::Picture::kHeight; ++y) {
        const std::uint8_t* rgba = picture.Bytes() + std::size_t(y) * pixels::Picture::kPitch;
        // Pixel 2, for example, is read from bytes 8 to 10 of its line and stored in bytes 6 to 8
        // of the row.
        for (int x = 0; x < pixels::Picture::kWidth; ++x)
            for (int c = 0; c < 3; ++c) row[std::size_t(x) * 3 + std::size_t(c)] = rgba[x * 4 + c];
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // FileCloser ignores what fclose returns, so bytes still held by stdio are forced out here,
    // where a full disk can still be reported.
    if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path);
}
