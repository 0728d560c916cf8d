#include "noclear/kept_picture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/back_buffer_age.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Mesa takes a block the size of the pixels from the heap for every glDrawPixels and
// glReadPixels. Below a band's size, the threshold has every band's block mapped afresh, page
// faults and all, every frame; left to glibc, picture-sized blocks come from its main heap,
// which grows and keeps what it grew (the figures are in docs/profiles.md). So it sits above a
// band and below a large picture: a band's blocks are reused, a whole picture's (the kept
// picture's own among them) are mapped and given back at once. Called once, by the first
// RestorePicture, before any block of a picture's size is taken.
void TuneHeapForPictures() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 4 * kKeptPictureBandBytes);
#endif
}

// RGBA bytes: every row is a whole number of 4-byte words, so the default pixel storage
// (alignment 4, no row length or skips, which these programs never change) packs it tight.
constexpr int kBytesPerPixel = 4;

bool heap_tuned;
unsigned char* picture;       // the kept rows, bottom first; taken when the viewport's size changes
std::size_t picture_bytes;    // what the block at `picture` holds
unsigned char band[kKeptPictureBandBytes];
int kept_x, kept_y;          // the viewport's corner, where the picture sits in the window
int kept_width, kept_height;  // the viewport's size the picture belongs to
int kept_rows;                // how many of its rows, from the bottom, the block holds
bool must_lay_down;           // the picture restarted: the buffer holds nothing of it yet

// Pixels that the last frame to change anything changed, with their kept values, none of them
// black: the back buffer holds the last frame only if it shows these values there.
struct ProbePixel {
  int column, row;  // in the picture, from its lower-left corner
  unsigned char rgba[kBytesPerPixel];
};
ProbePixel probes[kKeptPictureProbePixels];
int probe_count;

// A rectangle of the picture: columns [left, right) and rows [bottom, top) from its lower-left
// corner. Empty when it has no width or no height.
struct Box {
  int left, bottom, right, top;
  int Width() const { return right - left; }
  int Height() const { return top - bottom; }
  bool Empty() const { return Width() <= 0 || Height() <= 0; }
};

Box WholePicture() { return {0, 0, kept_width, kept_rows}; }

Box Union(const Box& a, const Box& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right), std::max(a.top, b.top)};
}

// The boxes the last frames drew in, the last frame's first, and how many frames have been kept
// since the picture restarted (counted up to one more than the boxes remembered).
Box drawn_in[kKeptPictureBoxHistory];
int frames_since_restart;

// What the frame began with, to place the points it notes: the matrices, and the point size
// and line width.
GLfloat start_modelview[16], start_projection[16];
GLfloat start_point_size, start_line_width;

// The window box around the points the frame noted so far, and whether it noted any, or one
// that cannot be placed (behind the eye), which makes the whole picture be read back.
bool noted_any, noted_unplaceable;
float noted_min_x, noted_min_y, noted_max_x, noted_max_y;

std::size_t RowBytes() { return std::size_t(kept_width) * kBytesPerPixel; }

// The rows of a band of a box this wide: as many as fit in the band's bytes, at least one.
int BandRows(int box_width) {
  const int rows = static_cast<int>(kKeptPictureBandBytes / (std::size_t(box_width) * kBytesPerPixel));
  return std::max(rows, 1);
}

// A black block of `bytes` in place of the picture's, or false, with the old block kept, when the
// heap has none.
bool TakeBlackBlock(std::size_t bytes) {
  void* block = std::calloc(bytes, 1);
  if (!block) return false;
  std::free(picture);
  picture = static_cast<unsigned char*>(block);
  picture_bytes = bytes;
  return true;
}

// A black picture of the viewport's size: a block of just that size, or where memory is short one
// of kKeptPictureMaxPixels, or the block it had; the rows that do not fit are left to the
// platform's swap.
void SizePicture() {
  const std::size_t wanted = RowBytes() * std::size_t(kept_height);
  if (wanted == 0) return;
  if (wanted != picture_bytes) {
    const std::size_t short_of_memory = std::min(wanted, std::size_t(kKeptPictureMaxPixels) * kBytesPerPixel);
    if (TakeBlackBlock(wanted) || (short_of_memory < wanted && TakeBlackBlock(short_of_memory))) return;
  }
  if (picture) std::memset(picture, 0, picture_bytes);
}

void Restart(const GLint viewport[4]) {
  kept_width = viewport[2] > 0 ? viewport[2] : 0;
  kept_height = viewport[3] > 0 ? viewport[3] : 0;
  SizePicture();
  kept_rows = kept_width == 0 ? 0 : static_cast<int>(std::min(picture_bytes / RowBytes(), std::size_t(kept_height)));
  probe_count = 0;
  frames_since_restart = 0;
  must_lay_down = true;
}

// Whether the back buffer shows the probe pixels' kept values.
//
// The probe is the first thing a frame asks of the buffer, and the window may have shrunk since
// the last frame without the program knowing yet. Mesa clips a read to the size the buffer had
// when it last looked, and only then takes up its new size: a probe read first would reach
// outside the smaller buffer, a crash in its software renderer. So the window's lower-left pixel,
// which a buffer of any size holds, is read first, and the probes are clipped to the size that
// read found. A probe outside the buffer is left black, which no probe is, and so tells that the
// buffer is not the last frame. (The read-back needs no such step: the effect's drawing has
// brought the size up to date before it.)
bool ProbeFindsLastFrame() {
  if (probe_count == 0) return false;
  unsigned char lower_left[kBytesPerPixel];
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, lower_left);
  for (int n = 0; n < probe_count; ++n) {
    const ProbePixel& probe = probes[n];
    unsigned char seen[kBytesPerPixel] = {};
    glReadPixels(kept_x + probe.column, kept_y + probe.row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, seen);
    if (std::memcmp(seen, probe.rgba, kBytesPerPixel) != 0) return false;
  }
  return true;
}

// What a back buffer `age` frames old lacks: the boxes of the frames drawn since it was, or the
// whole picture when they are not all known.
Box MissingFromBufferOfAge(int age) {
  if (age - 1 > kKeptPictureBoxHistory || age > frames_since_restart) return WholePicture();
  Box missing{0, 0, 0, 0};
  for (int n = 0; n < age - 1; ++n) missing = Union(missing, drawn_in[n]);
  return missing;
}

void LayDown(Box box) {
  if (box.Empty()) return;
  // A box row wider than the band is laid down in whole rows at once, straight from the picture.
  if (std::size_t(box.Width()) * kBytesPerPixel > std::size_t(kKeptPictureBandBytes)) {
    box.left = 0;
    box.right = kept_width;
  }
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
  // An empty bitmap moves the raster position, exactly and wherever it lands: to the box's
  // corner, then up band by band, so that each of Mesa's blocks is a band's size.
  if (box.left != 0 || box.bottom != 0) {
    glBitmap(0, 0, 0, 0, static_cast<GLfloat>(box.left), static_cast<GLfloat>(box.bottom), nullptr);
  }
  const bool whole_rows = box.Width() == kept_width;
  const std::size_t box_row_bytes = std::size_t(box.Width()) * kBytesPerPixel;
  const bool wider_than_band = box_row_bytes > std::size_t(kKeptPictureBandBytes);
  const int band_rows = wider_than_band ? box.Height() : BandRows(box.Width());
  for (int first = box.bottom; first < box.top; first += band_rows) {
    const int rows = std::min(band_rows, box.top - first);
    if (first > box.bottom) glBitmap(0, 0, 0, 0, 0, static_cast<GLfloat>(band_rows), nullptr);
    const unsigned char* kept = picture + std::size_t(first) * RowBytes();
    if (!whole_rows) {
      // Part rows: gathered into the band, tight.
      for (int row = 0; row < rows; ++row) {
        std::memcpy(band + row * box_row_bytes, kept + std::size_t(row) * RowBytes() + std::size_t(box.left) * kBytesPerPixel,
                    box_row_bytes);
      }
      kept = band;
    }
    glDrawPixels(box.Width(), rows, GL_RGBA, GL_UNSIGNED_BYTE, kept);
  }
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
}

void StartNoting() {
  glGetFloatv(GL_MODELVIEW_MATRIX, start_modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, start_projection);
  glGetFloatv(GL_POINT_SIZE, &start_point_size);
  glGetFloatv(GL_LINE_WIDTH, &start_line_width);
  noted_any = noted_unplaceable = false;
}

// The box of pixels the noted points can have lit: those whose centre, half a pixel in, lies
// within `reach` of the rectangle around the points; the whole picture when no point was noted
// or one could not be placed.
Box NotedBox(float reach) {
  if (!noted_any || noted_unplaceable) return WholePicture();
  const auto first = [reach](float low, int corner, int limit) {
    return static_cast<int>(std::clamp(std::ceil(low - reach - 0.5f) - corner, 0.0f, float(limit)));
  };
  const auto end = [reach](float high, int corner, int limit) {
    return static_cast<int>(std::clamp(std::floor(high + reach - 0.5f) + 1 - corner, 0.0f, float(limit)));
  };
  return {first(noted_min_x, kept_x, kept_width), first(noted_min_y, kept_y, kept_rows),
          end(noted_max_x, kept_x, kept_width), end(noted_max_y, kept_y, kept_rows)};
}

// Where the frame drew: around its noted points, as far as the widest point or line of the
// frame reaches.
Box DrawnBox() {
  GLfloat end_point_size, end_line_width;
  glGetFloatv(GL_POINT_SIZE, &end_point_size);
  glGetFloatv(GL_LINE_WIDTH, &end_line_width);
  const float widest = std::max({start_point_size, start_line_width, end_point_size, end_line_width, 1.0f});
  return NotedBox(std::ceil(widest / 2) + kKeptPictureFringe);
}

bool IsBlack(const unsigned char* rgba) { return rgba[0] == 0 && rgba[1] == 0 && rgba[2] == 0; }

// Notes, among the rows of the box just read into the band, the pixels that differ from the
// kept picture, as probes for the next frame, and takes the rows into the picture.
void TakeBand(const Box& box, int first_row, int rows, int* new_probes, bool* changed) {
  const std::size_t box_row_bytes = std::size_t(box.Width()) * kBytesPerPixel;
  for (int row = 0; row < rows; ++row) {
    const unsigned char* seen = band + std::size_t(row) * box_row_bytes;
    unsigned char* kept = picture + std::size_t(first_row + row) * RowBytes() + std::size_t(box.left) * kBytesPerPixel;
    if (std::memcmp(seen, kept, box_row_bytes) == 0) continue;
    *changed = true;
    for (int column = 0; column < box.Width() && *new_probes < kKeptPictureProbePixels; ++column) {
      const unsigned char* pixel = seen + std::size_t(column) * kBytesPerPixel;
      if (std::memcmp(pixel, kept + std::size_t(column) * kBytesPerPixel, kBytesPerPixel) == 0 || IsBlack(pixel)) {
        continue;
      }
      ProbePixel& probe = probes[(*new_probes)++];
      probe.column = box.left + column;
      probe.row = first_row + row;
      std::memcpy(probe.rgba, pixel, kBytesPerPixel);
    }
    std::memcpy(kept, seen, box_row_bytes);
  }
}

void ReadBack(const Box& box) {
  // The default read buffer is the one the frame was drawn into: the back buffer of a
  // double-buffered window, the only buffer of an off-screen one.
  if (box.Empty()) return;
  if (std::size_t(box.Width()) * kBytesPerPixel > std::size_t(kKeptPictureBandBytes)) {
    // A row wider than the band: the whole picture straight in, with nothing to probe with.
    glReadPixels(kept_x, kept_y, kept_width, kept_rows, GL_RGBA, GL_UNSIGNED_BYTE, picture);
    probe_count = 0;
    return;
  }
  const int band_rows = BandRows(box.Width());
  int new_probes = 0;
  bool changed = false;
  for (int first = box.bottom; first < box.top; first += band_rows) {
    const int rows = std::min(band_rows, box.top - first);
    glReadPixels(kept_x + box.left, kept_y + first, box.Width(), rows, GL_RGBA, GL_UNSIGNED_BYTE, band);
    TakeBand(box, first, rows, &new_probes, &changed);
  }
  // A frame that changed nothing leaves the probes of the last one that did: every frame since
  // is the same picture. A frame that changed only to black leaves nothing to probe with.
  if (changed) probe_count = new_probes;
}

}  // namespace

void RestorePicture() {
  if (!heap_tuned) {
    TuneHeapForPictures();
    heap_tuned = true;
  }
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[2] != kept_width || viewport[3] != kept_height) Restart(viewport);
  kept_x = viewport[0];
  kept_y = viewport[1];
  if (kept_rows == 0) return;

  if (must_lay_down) {
    LayDown(WholePicture());
    must_lay_down = false;
  } else {
    const int age = BackBufferAge();
    if (age == 0 && !ProbeFindsLastFrame()) LayDown(WholePicture());
    if (age >= 2) LayDown(MissingFromBufferOfAge(age));
  }
  StartNoting();
}

void NoteVertex(float x, float y, float z) {
  // Object coordinates to clip coordinates, under the matrices the frame began with.
  float eye[4], clip[4];
  const float object[4] = {x, y, z, 1};
  for (int row = 0; row < 4; ++row) {
    eye[row] = 0;
    for (int n = 0; n < 4; ++n) eye[row] += start_modelview[n * 4 + row] * object[n];
  }
  for (int row = 0; row < 4; ++row) {
    clip[row] = 0;
    for (int n = 0; n < 4; ++n) clip[row] += start_projection[n * 4 + row] * eye[n];
  }
  // To the window, through the viewport.
  const float window_x = kept_x + (clip[0] / clip[3] + 1) * kept_width / 2;
  const float window_y = kept_y + (clip[1] / clip[3] + 1) * kept_height / 2;
  if (!(clip[3] > 0) || !std::isfinite(window_x) || !std::isfinite(window_y)) {
    noted_unplaceable = true;  // at or behind the eye, its lines reach out of any box
    return;
  }
  noted_min_x = noted_any ? std::min(noted_min_x, window_x) : window_x;
  noted_max_x = noted_any ? std::max(noted_max_x, window_x) : window_x;
  noted_min_y = noted_any ? std::min(noted_min_y, window_y) : window_y;
  noted_max_y = noted_any ? std::max(noted_max_y, window_y) : window_y;
  noted_any = true;
}

void SendAndNoteVertex(float x, float y, float z) {
  glVertex3f(x, y, z);
  NoteVertex(x, y, z);
}

void KeepPicture() {
  if (kept_rows == 0) return;
  const Box drawn = DrawnBox();
  ReadBack(drawn);
  std::copy_backward(drawn_in, drawn_in + kKeptPictureBoxHistory - 1, drawn_in + kKeptPictureBoxHistory);
  drawn_in[0] = drawn;
  frames_since_restart = std::min(frames_since_restart + 1, kKeptPictureBoxHistory + 1);
}
