#include "noclear/kept_picture.h"

#include <GL/gl.h>
#include <malloc.h>

#include <cstring>

namespace {

// RGBA bytes: every row is a whole number of 4-byte words, so the default pixel storage
// (alignment 4, no row length or skips, which these programs never change) packs it tight.
constexpr int kBytesPerPixel = 4;

unsigned char picture[kKeptPictureMaxPixels * kBytesPerPixel];
int kept_x, kept_y;          // the viewport's corner, where the picture sits in the window
int kept_width, kept_height;  // the viewport's size the picture belongs to
int kept_rows;                // how many of its rows, from the bottom, fit in the array

}  // namespace

void RestorePicture() {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[2] != kept_width || viewport[3] != kept_height) {
    // Mesa takes a buffer the size of the picture from the heap for every glDrawPixels and
    // glReadPixels. Left to itself, the C library would soon serve such blocks from its main
    // heap, which then grows by hundreds of megabytes in the first seconds; with a fixed
    // threshold they are mapped and given back at once.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    kept_width = viewport[2] > 0 ? viewport[2] : 0;
    kept_height = viewport[3] > 0 ? viewport[3] : 0;
    kept_rows = kept_width == 0 ? 0 : static_cast<int>(kKeptPictureMaxPixels / kept_width);
    if (kept_rows > kept_height) kept_rows = kept_height;
    std::memset(picture, 0, std::size_t(kept_width) * std::size_t(kept_rows) * kBytesPerPixel);
  }
  kept_x = viewport[0];
  kept_y = viewport[1];
  if (kept_rows == 0) return;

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
  glDrawPixels(kept_width, kept_rows, GL_RGBA, GL_UNSIGNED_BYTE, picture);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
}

void KeepPicture() {
  if (kept_rows == 0) return;
  // The default read buffer is the one the frame was drawn into: the back buffer of a
  // double-buffered window, the only buffer of an off-screen one.
  glReadPixels(kept_x, kept_y, kept_width, kept_rows, GL_RGBA, GL_UNSIGNED_BYTE, picture);
}
