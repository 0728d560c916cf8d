#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace headless {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Everything libpng touches between setjmp and longjmp is plain data, so no destructor is skipped.
bool EncodeRows(std::FILE* file, const std::vector<png_bytep>& rows, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string WriteRgbPng(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = &pixels[static_cast<std::size_t>(height - 1 - y) * width * 4];
    std::uint8_t* row = &rgb[static_cast<std::size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) std::memcpy(row + 3 * x, source + 4 * x, 3);
    rows[y] = row;
  }

  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return "cannot write " + path + ": " + std::strerror(errno);
  const bool encoded = EncodeRows(file.get(), rows, width, height);
  const bool closed = std::fclose(file.release()) == 0;
  if (encoded && closed) return {};
  std::remove(path.c_str());
  return "cannot write " + path + (closed ? ": PNG encoding failed" : ": " + std::string(std::strerror(errno)));
}

}  // namespace headless
