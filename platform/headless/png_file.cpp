#include "png_file.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace headless {

namespace {

// libpng's complaint, kept instead of printed; libpng then jumps back to EncodeRows.
void KeepPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// Everything libpng touches between setjmp and longjmp is plain data, so no destructor is skipped.
// On failure returns libpng's reason.
std::string EncodeRows(std::FILE* file, const std::vector<png_bytep>& rows, int width, int height) {
  std::string error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, KeepPngError, IgnorePngWarning);
  if (!png) return "out of memory";
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return error.empty() ? "PNG encoding failed" : error;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return {};
}

// Encodes the picture into file and closes it. On failure returns a reason, the system's where
// there is one.
std::string EncodeAndClose(std::FILE* file, const std::vector<std::uint8_t>& pixels, int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = &pixels[static_cast<std::size_t>(height - 1 - y) * width * 4];
    std::uint8_t* row = &rgb[static_cast<std::size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) std::memcpy(row + 3 * x, source + 4 * x, 3);
    rows[y] = row;
  }
  // A failed write leaves its reason in errno (a full disk, a quota); libpng's own words otherwise.
  errno = 0;
  std::string error = EncodeRows(file, rows, width, height);
  if (!error.empty() && errno != 0) error = std::strerror(errno);
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  if (error.empty() && !closed) error = std::strerror(errno);
  return error;
}

// Creates a file that did not exist, named prefix and a random ending, with the usual permissions
// (0666 less the umask). O_EXCL opens nothing already there, a link or a FIFO included. Returns
// its descriptor and name, or -1 with errno set.
int CreateNewFile(const std::string& prefix, std::string* name) {
  static std::mt19937 random(std::random_device{}());
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = prefix;
    for (int n = 0; n < 6; ++n) *name += kLetters[random() % (sizeof kLetters - 1)];
    const int descriptor = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;  // errno is EEXIST
}

}  // namespace

std::string WriteRgbPng(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "cannot write " + path + ": " + std::strerror(errno);
  const std::string error = EncodeAndClose(file, pixels, width, height);
  if (error.empty()) return {};
  std::remove(path.c_str());
  return "cannot write " + path + ": " + error;
}

std::string ReplaceWithRgbPng(const std::string& path, const std::vector<std::uint8_t>& pixels, int width,
                              int height) {
  // The new file is hidden beside path (".frame-00001.png.XXXXXX"), in the same folder so that
  // the rename cannot cross file systems.
  const std::string::size_type slash = path.rfind('/');
  const std::string::size_type name_at = slash == std::string::npos ? 0 : slash + 1;
  std::string temporary;
  const int descriptor = CreateNewFile(path.substr(0, name_at) + "." + path.substr(name_at) + ".", &temporary);
  if (descriptor < 0) return "cannot write " + path + ": " + std::strerror(errno);
  std::FILE* file = fdopen(descriptor, "wb");
  if (!file) {
    const int open_error = errno;
    close(descriptor);
    unlink(temporary.c_str());
    return "cannot write " + path + ": " + std::strerror(open_error);
  }
  std::string error = EncodeAndClose(file, pixels, width, height);
  if (error.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) error = std::strerror(errno);
  if (error.empty()) return {};
  unlink(temporary.c_str());
  return "cannot write " + path + ": " + error;
}

std::string CheckFolderTakesFiles(const std::string& folder) {
  std::string probe = folder + "/.write-test-XXXXXX";
  const int descriptor = mkstemp(probe.data());
  if (descriptor < 0) return "cannot write in " + folder + ": " + std::strerror(errno);
  const bool written = write(descriptor, "\n", 1) == 1;
  const int write_error = errno;
  close(descriptor);
  unlink(probe.c_str());
  if (!written) return "cannot write in " + folder + ": " + std::strerror(write_error);
  return {};
}

}  // namespace headless
