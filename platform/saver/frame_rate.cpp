#include "frame_rate.h"

#include <GL/glx.h>

#include <cstdio>
#include <initializer_list>

namespace saver {

namespace {

// The characters from ' ' on: what "FPS: 59.9" needs.
constexpr int kCharacters = 96;

}  // namespace

void FrameRateOverlay::Start(Display* display) {
  // The first of these fonts the X server has.
  for (const char* name : {"-*-courier-bold-r-normal-*-*-140-*-*-*-*-iso8859-1", "-*-fixed-bold-r-normal-*-*-130-*-*-*-*-iso8859-1", "fixed"}) {
    XFontStruct* font = XLoadQueryFont(display, name);
    if (!font) continue;
    font_lists_ = glGenLists(kCharacters);
    if (font_lists_) {
      glXUseXFont(font->fid, ' ', kCharacters, static_cast<int>(font_lists_));
      char_width_ = font->max_bounds.width;
      ascent_ = font->ascent;
      descent_ = font->descent;
    }
    XFreeFont(display, font);
    break;
  }
  counted_since_ = Clock::now();
}

void FrameRateOverlay::Release() {
  if (font_lists_) glDeleteLists(font_lists_, kCharacters);
  font_lists_ = 0;
}

void FrameRateOverlay::Draw(int window_width, int window_height) {
  const Clock::time_point now = Clock::now();
  ++frames_;
  const double counted = std::chrono::duration<double>(now - counted_since_).count();
  if (counted >= 1.0) {
    rate_ = frames_ / counted;
    frames_ = 0;
    counted_since_ = now;
  }
  if (!font_lists_) return;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "FPS: %.1f", rate_);
  const int margin = 4;
  const int line_height = ascent_ + descent_;
  const int box_width = length * char_width_ + 2 * margin;
  const int box_height = line_height + 2 * margin;

  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, window_width, 0, window_height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();

  glViewport(0, 0, window_width, window_height);
  for (GLenum capability : {GL_ALPHA_TEST, GL_BLEND, GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL, GL_CULL_FACE, GL_DEPTH_TEST,
                            GL_DITHER, GL_FOG, GL_LIGHTING, GL_LINE_SMOOTH, GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE,
                            GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_GEN_S,
                            GL_TEXTURE_GEN_T, GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3,
                            GL_CLIP_PLANE4, GL_CLIP_PLANE5}) {
    glDisable(capability);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glShadeModel(GL_FLAT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);

  glColor3f(0, 0, 0);
  glRecti(0, 0, box_width, box_height);
  glColor3f(1, 1, 1);
  // A character at a time, each at its own place: the font's blank glyphs need not advance.
  for (int n = 0; n < length; ++n) {
    if (text[n] == ' ') continue;
    glRasterPos2i(margin + n * char_width_, margin + descent_);
    glCallList(font_lists_ + static_cast<GLuint>(text[n] - ' '));
  }

  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();  // the matrix mode with the rest
}

}  // namespace saver
