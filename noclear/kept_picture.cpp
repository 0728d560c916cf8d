#include "noclear/kept_picture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/back_buffer_age.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Mesa takes a block the size of the pixels from the heap for every glDrawPixels and
// glReadPixels. With a threshold of 128 KiB every such block was mapped afresh and its pages
// faulted in every frame: most of a frame's time in a window at 1920 × 1080. Left to itself,
// glibc serves picture-sized blocks (8 MB there) from its main heap, which then grows by
// hundreds of megabytes while the picture is laid down every frame. So the threshold is fixed,
// once as the program starts, above a band's size and below a large picture's: a band's blocks
// are reused from the heap, and a whole picture's are mapped and given back at once.
#if defined(__GLIBC__)
[[maybe_unused]] const bool heap_tuned = mallopt(M_MMAP_THRESHOLD, 4 * kKeptPictureBandBytes) == 1;
#endif

// RGBA bytes: every row is a whole number of 4-byte words, so the default pixel storage
// (alignment 4, no row length or skips, which these programs never change) packs it tight.
constexpr int kBytesPerPixel = 4;

unsigned char picture[kKeptPictureMaxPixels * kBytesPerPixel];
unsigned char band[kKeptPictureBandBytes];
int kept_x, kept_y;          // the viewport's corner, where the picture sits in the window
int kept_width, kept_height;  // the viewport's size the picture belongs to
int kept_rows;                // how many of its rows, from the bottom, fit in the array
bool must_lay_down;           // the picture restarted: the buffer holds nothing of it yet

// Pixels that the last frame to change anything changed, with their kept values, none of them
// black: the back buffer holds the last frame only if it shows these values there.
struct ProbePixel {
  int column, row;  // in the picture, from its lower-left corner
  unsigned char rgba[kBytesPerPixel];
};
ProbePixel probes[kKeptPictureProbePixels];
int probe_count;

std::size_t RowBytes() { return std::size_t(kept_width) * kBytesPerPixel; }

// The rows of a band: as many as fit in its bytes, at least one; a row wider than a band is
// read and laid down as a whole picture at once.
int BandRows() {
  const int rows = static_cast<int>(kKeptPictureBandBytes / RowBytes());
  return rows > 0 ? rows : kept_rows;
}

void Restart(const GLint viewport[4]) {
  kept_width = viewport[2] > 0 ? viewport[2] : 0;
  kept_height = viewport[3] > 0 ? viewport[3] : 0;
  kept_rows = kept_width == 0 ? 0 : static_cast<int>(kKeptPictureMaxPixels / kept_width);
  if (kept_rows > kept_height) kept_rows = kept_height;
  std::memset(picture, 0, RowBytes() * std::size_t(kept_rows));
  probe_count = 0;
  must_lay_down = true;
}

// Whether the back buffer shows the probe pixels' kept values.
bool ProbeFindsLastFrame() {
  if (probe_count == 0) return false;
  for (int n = 0; n < probe_count; ++n) {
    const ProbePixel& probe = probes[n];
    unsigned char seen[kBytesPerPixel];
    glReadPixels(kept_x + probe.column, kept_y + probe.row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen);
    if (std::memcmp(seen, probe.rgba, kBytesPerPixel) != 0) return false;
  }
  return true;
}

void LayDown() {
  // The raster position, matrix mode and blending go back with the pop; the matrices with
  // their own pops.
  glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT);
  glDisable(GL_BLEND);  // the kept pixels replace what the buffer holds
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glRasterPos2i(-1, -1);  // under identity matrices, the viewport's lower-left corner
  // Band by band, so that each of Mesa's blocks is a band's size; an empty bitmap moves the
  // raster position up to the next band, exactly and wherever it lands.
  const int band_rows = BandRows();
  for (int first = 0; first < kept_rows; first += band_rows) {
    if (first > 0) glBitmap(0, 0, 0, 0, 0, static_cast<GLfloat>(band_rows), nullptr);
    glDrawPixels(kept_width, std::min(band_rows, kept_rows - first), GL_RGBA, GL_UNSIGNED_BYTE,
                 picture + std::size_t(first) * RowBytes());
  }
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
}

bool IsBlack(const unsigned char* rgba) { return rgba[0] == 0 && rgba[1] == 0 && rgba[2] == 0; }

// Notes, among the rows just read into the band, the pixels that differ from the kept picture,
// as probes for the next frame, and takes the rows into the picture.
void TakeBand(int first_row, int rows, int* new_probes, bool* changed) {
  const std::size_t row_bytes = RowBytes();
  unsigned char* kept = picture + std::size_t(first_row) * row_bytes;
  if (std::memcmp(kept, band, std::size_t(rows) * row_bytes) == 0) return;
  *changed = true;
  for (int row = 0; row < rows && *new_probes < kKeptPictureProbePixels; ++row) {
    const unsigned char* seen = band + std::size_t(row) * row_bytes;
    const unsigned char* old = kept + std::size_t(row) * row_bytes;
    if (std::memcmp(seen, old, row_bytes) == 0) continue;
    for (int column = 0; column < kept_width && *new_probes < kKeptPictureProbePixels; ++column) {
      const unsigned char* pixel = seen + std::size_t(column) * kBytesPerPixel;
      if (std::memcmp(pixel, old + std::size_t(column) * kBytesPerPixel, kBytesPerPixel) == 0 || IsBlack(pixel)) {
        continue;
      }
      ProbePixel& probe = probes[(*new_probes)++];
      probe.column = column;
      probe.row = first_row + row;
      std::memcpy(probe.rgba, pixel, kBytesPerPixel);
    }
  }
  std::memcpy(kept, band, std::size_t(rows) * row_bytes);
}

}  // namespace

void RestorePicture() {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[2] != kept_width || viewport[3] != kept_height) Restart(viewport);
  kept_x = viewport[0];
  kept_y = viewport[1];
  if (kept_rows == 0) return;

  if (!must_lay_down) {
    const int age = BackBufferAge();
    if (age == 1) return;
    if (age == 0 && ProbeFindsLastFrame()) return;
  }
  LayDown();
  must_lay_down = false;
}

void KeepPicture() {
  if (kept_rows == 0) return;
  // The default read buffer is the one the frame was drawn into: the back buffer of a
  // double-buffered window, the only buffer of an off-screen one.
  if (RowBytes() > std::size_t(kKeptPictureBandBytes)) {
    // A row wider than the band: read straight into the picture, with nothing to probe with.
    glReadPixels(kept_x, kept_y, kept_width, kept_rows, GL_RGBA, GL_UNSIGNED_BYTE, picture);
    probe_count = 0;
    return;
  }
  const int band_rows = BandRows();
  int new_probes = 0;
  bool changed = false;
  for (int first = 0; first < kept_rows; first += band_rows) {
    const int rows = std::min(band_rows, kept_rows - first);
    glReadPixels(kept_x, kept_y + first, kept_width, rows, GL_RGBA, GL_UNSIGNED_BYTE, band);
    TakeBand(first, rows, &new_probes, &changed);
  }
  // A frame that changed nothing leaves the probes of the last one that did: every frame since
  // is the same picture. A frame that changed only to black leaves nothing to probe with.
  if (changed) probe_count = new_probes;
}
