#include "noclear/kept_picture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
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

// The display list the frame's drawing is recorded in (0: the platform has none), and the
// state the recording started from, to run it again in feedback mode.
GLuint frame_list;
bool recording;
GLfloat start_modelview[16], start_projection[16];
GLfloat start_point_size, start_line_width;
GLfloat feedback[kKeptPictureFeedbackValues];

std::size_t RowBytes() { return std::size_t(kept_width) * kBytesPerPixel; }

// The rows of a band of a box this wide: as many as fit in the band's bytes, at least one.
int BandRows(int box_width) {
  const int rows = static_cast<int>(kKeptPictureBandBytes / (std::size_t(box_width) * kBytesPerPixel));
  return std::max(rows, 1);
}

// A fresh display list for the restarted picture's frames (none if the platform has none).
void RenewFrameList() {
  if (frame_list != 0) glDeleteLists(frame_list, 1);
  frame_list = glGenLists(1);
}

void Restart(const GLint viewport[4]) {
  RenewFrameList();
  kept_width = viewport[2] > 0 ? viewport[2] : 0;
  kept_height = viewport[3] > 0 ? viewport[3] : 0;
  kept_rows = kept_width == 0 ? 0 : static_cast<int>(kKeptPictureMaxPixels / kept_width);
  if (kept_rows > kept_height) kept_rows = kept_height;
  std::memset(picture, 0, RowBytes() * std::size_t(kept_rows));
  probe_count = 0;
  frames_since_restart = 0;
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
  // A box row wider than the band is laid down in whole rows, straight from the picture.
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
  const int band_rows = whole_rows && RowBytes() > std::size_t(kKeptPictureBandBytes) ? box.Height()
                                                                                     : BandRows(box.Width());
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

void StartRecording() {
  if (frame_list == 0) return;
  glGetFloatv(GL_MODELVIEW_MATRIX, start_modelview);
  glGetFloatv(GL_PROJECTION_MATRIX, start_projection);
  glGetFloatv(GL_POINT_SIZE, &start_point_size);
  glGetFloatv(GL_LINE_WIDTH, &start_line_width);
  glNewList(frame_list, GL_COMPILE_AND_EXECUTE);
  recording = true;
}

// The box around the window coordinates in the feedback, widened by `reach` pixels on every
// side; the whole picture when the feedback holds something without a known size, or overflowed.
Box BoxOfFeedback(GLint values, float reach) {
  if (values < 0) return WholePicture();
  bool any = false;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  GLint at = 0;
  while (at < values) {
    const GLenum token = static_cast<GLenum>(feedback[at++]);
    GLint vertices;
    if (token == GL_POINT_TOKEN) {
      vertices = 1;
    } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
      vertices = 2;
    } else if (token == GL_POLYGON_TOKEN && at < values) {
      vertices = static_cast<GLint>(feedback[at++]);
    } else if (token == GL_PASS_THROUGH_TOKEN) {
      ++at;
      continue;
    } else {
      return WholePicture();  // pixel rectangles and bitmaps: their size is not in the feedback
    }
    if (vertices < 0 || vertices > (values - at) / 2) return WholePicture();
    for (GLint n = 0; n < vertices; ++n, at += 2) {
      const float x = feedback[at], y = feedback[at + 1];
      min_x = any ? std::min(min_x, x) : x;
      max_x = any ? std::max(max_x, x) : x;
      min_y = any ? std::min(min_y, y) : y;
      max_y = any ? std::max(max_y, y) : y;
      any = true;
    }
  }
  if (!any) return {0, 0, 0, 0};
  // Window coordinates to the picture's columns and rows: a pixel may be lit only if its centre,
  // half a pixel in, lies within `reach` of what was drawn.
  const auto first = [reach](float low, int corner, int limit) {
    return static_cast<int>(std::clamp(std::ceil(low - reach - 0.5f) - corner, 0.0f, float(limit)));
  };
  const auto end = [reach](float high, int corner, int limit) {
    return static_cast<int>(std::clamp(std::floor(high + reach - 0.5f) + 1 - corner, 0.0f, float(limit)));
  };
  return {first(min_x, kept_x, kept_width), first(min_y, kept_y, kept_rows), end(max_x, kept_x, kept_width),
          end(max_y, kept_y, kept_rows)};
}

// Where the recorded frame drew: its list run again in feedback mode from the state the
// recording started with. Feedback rasterises nothing, and every piece of state the list
// changes is put back.
Box DrawnBox() {
  GLfloat end_point_size, end_line_width;
  glGetFloatv(GL_POINT_SIZE, &end_point_size);
  glGetFloatv(GL_LINE_WIDTH, &end_line_width);
  const float widest = std::max({start_point_size, start_line_width, end_point_size, end_line_width, 1.0f});
  glFeedbackBuffer(kKeptPictureFeedbackValues, GL_2D, feedback);
  glRenderMode(GL_FEEDBACK);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(start_projection);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(start_modelview);
  glCallList(frame_list);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  const GLint values = glRenderMode(GL_RENDER);
  return BoxOfFeedback(values, std::ceil(widest / 2) + kKeptPictureFringe);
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
  StartRecording();
}

void KeepPicture() {
  if (kept_rows == 0) return;
  Box drawn = WholePicture();
  if (recording) {
    glEndList();
    recording = false;
    drawn = DrawnBox();
  }
  ReadBack(drawn);
  std::copy_backward(drawn_in, drawn_in + kKeptPictureBoxHistory - 1, drawn_in + kKeptPictureBoxHistory);
  drawn_in[0] = drawn;
  frames_since_restart = std::min(frames_since_restart + 1, kKeptPictureBoxHistory + 1);
}
