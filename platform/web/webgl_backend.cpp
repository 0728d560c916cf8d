#include "webgl_backend.h"

#include <webgl/webgl1.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "pixel_rules.h"
#include "web_platform.h"

namespace web {

namespace {

enum Attribute : GLuint { kPosition = 0, kColour = 1, kShape = 2 };

const char* const kShapeVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_colour;
attribute vec4 a_shape;
varying vec4 v_colour;
varying vec4 v_shape;
void main() {
  gl_Position = a_position;
  v_colour = a_colour;
  v_shape = a_shape;
}
)";

// The coverage is pixel_rules' own GLSL, written from the same constants as CoverageOf, which
// the native tests check; the alpha test compares as GL does, after the coverage has lowered
// the alpha.
std::string ShapeFragmentShader() {
  return R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 v_colour;
varying vec4 v_shape;
uniform int u_alpha_function;  // GL's alpha function less GL_NEVER
uniform float u_alpha_reference;
)" + CoverageGlsl() + R"(
void main() {
  // A smooth line's distances come times its w, so that they go linearly across the screen.
  float coverage = Coverage(v_shape * gl_FragCoord.w);
  if (coverage <= 0.0) discard;
  vec4 colour = clamp(v_colour, 0.0, 1.0);
  float alpha = colour.a * coverage;
  float reference = u_alpha_reference;
  if (u_alpha_function == 0) discard;
  if (u_alpha_function == 1 && !(alpha < reference)) discard;
  if (u_alpha_function == 2 && !(alpha == reference)) discard;
  if (u_alpha_function == 3 && !(alpha <= reference)) discard;
  if (u_alpha_function == 4 && !(alpha > reference)) discard;
  if (u_alpha_function == 5 && !(alpha != reference)) discard;
  if (u_alpha_function == 6 && !(alpha >= reference)) discard;
  gl_FragColor = vec4(colour.rgb, alpha);
}
)";
}

// Filled triangles with no alpha test need neither coverage nor discard: this plainer program
// lets the rasteriser skip the per-fragment work, which matters for big overlapping quads. A
// line's colour may reach past 0..1 at its quad's corners: it is clamped as GL clamps it.
const char* const kPlainFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec4 v_colour;
void main() { gl_FragColor = clamp(v_colour, 0.0, 1.0); }
)";

const char* const kImageVertexShader = R"(
attribute vec4 a_position;
attribute vec4 a_colour;
varying vec2 v_texture;
void main() {
  gl_Position = a_position;
  v_texture = a_colour.xy;
}
)";

const char* const kImageFragmentShader = R"(
precision mediump float;
varying vec2 v_texture;
uniform sampler2D u_image;
void main() { gl_FragColor = texture2D(u_image, v_texture); }
)";

GLuint Compile(GLenum type, const char* source) {
  const GLuint shader = emscripten_glCreateShader(type);
  emscripten_glShaderSource(shader, 1, &source, nullptr);
  emscripten_glCompileShader(shader);
  return shader;
}

GLuint Link(const char* vertex_source, const char* fragment_source) {
  const GLuint program = emscripten_glCreateProgram();
  emscripten_glAttachShader(program, Compile(GL_VERTEX_SHADER, vertex_source));
  emscripten_glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fragment_source));
  emscripten_glBindAttribLocation(program, kPosition, "a_position");
  emscripten_glBindAttribLocation(program, kColour, "a_colour");
  emscripten_glBindAttribLocation(program, kShape, "a_shape");
  emscripten_glLinkProgram(program);
  return program;
}

// Why a program from Link cannot be used (a shader's compiler log first), or "" when it can.
std::string LinkError(GLuint program) {
  GLint ok = 0;
  emscripten_glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return {};
  GLuint shaders[2] = {};
  GLsizei count = 0;
  emscripten_glGetAttachedShaders(program, 2, &count, shaders);
  char log[1024] = {};
  for (GLsizei n = 0; n < count; ++n) {
    emscripten_glGetShaderiv(shaders[n], GL_COMPILE_STATUS, &ok);
    if (!ok) {
      emscripten_glGetShaderInfoLog(shaders[n], sizeof log, nullptr, log);
      return std::string("WebGL cannot compile a shader: ") + log;
    }
  }
  emscripten_glGetProgramInfoLog(program, sizeof log, nullptr, log);
  return std::string("WebGL cannot link a shader program: ") + log;
}

// Whether every pixel of an RGBA image has the same colour as the first.
bool OneColour(const std::uint8_t* rgba, std::size_t pixels) {
  for (std::size_t n = 1; n < pixels; ++n) {
    if (!std::equal(rgba, rgba + 4, rgba + 4 * n)) return false;
  }
  return true;
}

void SetEnabled(GLenum capability, bool on) {
  if (on) {
    emscripten_glEnable(capability);
  } else {
    emscripten_glDisable(capability);
  }
}

}  // namespace

void WebGlBackend::Start(bool indices_32_bit) {
  indices_32_bit_ = indices_32_bit;
  shape_program_.vertex_shader = kShapeVertexShader;
  shape_program_.fragment_shader = ShapeFragmentShader();
  plain_program_.vertex_shader = kShapeVertexShader;
  plain_program_.fragment_shader = kPlainFragmentShader;
  image_program_.vertex_shader = kImageVertexShader;
  image_program_.fragment_shader = kImageFragmentShader;
  emscripten_glGenBuffers(1, &vertex_buffer_);
  emscripten_glGenBuffers(1, &index_buffer_);
  emscripten_glGenBuffers(1, &image_buffer_);
  emscripten_glGenTextures(1, &image_texture_);
  emscripten_glBindTexture(GL_TEXTURE_2D, image_texture_);
  emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 4);
  started_ = true;
}

bool WebGlBackend::Usable(LinkedProgram& program) {
  if (!program.checked) {
    program.checked = true;
    program.id = Link(program.vertex_shader, program.fragment_shader.c_str());
    const std::string error = LinkError(program.id);
    program.usable = error.empty();
    if (!program.usable) {
      ReportError(error);
    } else if (&program == &shape_program_) {
      alpha_function_location_ = emscripten_glGetUniformLocation(program.id, "u_alpha_function");
      alpha_reference_location_ = emscripten_glGetUniformLocation(program.id, "u_alpha_reference");
    } else if (&program == &image_program_) {
      emscripten_glUseProgram(program.id);
      current_program_ = program.id;
      emscripten_glUniform1i(emscripten_glGetUniformLocation(program.id, "u_image"), 0);
    }
  }
  return program.usable;
}

void WebGlBackend::Apply(const DrawState& state, const LinkedProgram& linked) {
  const unsigned program = linked.id;
  if (program != current_program_) {
    emscripten_glUseProgram(program);
    current_program_ = program;
  }
  const DrawState& old = applied_;
  const bool all = !applied_valid_;
  if (all || state.blend != old.blend) SetEnabled(GL_BLEND, state.blend);
  if (all || state.blend_source != old.blend_source || state.blend_destination != old.blend_destination) {
    emscripten_glBlendFunc(state.blend_source, state.blend_destination);
  }
  if (all || state.depth_test != old.depth_test) SetEnabled(GL_DEPTH_TEST, state.depth_test);
  if (all || state.depth_function != old.depth_function) emscripten_glDepthFunc(state.depth_function);
  if (all || !std::equal(std::begin(state.viewport), std::end(state.viewport), std::begin(old.viewport))) {
    emscripten_glViewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
  }
  applied_ = state;
  applied_valid_ = true;

  // The alpha test lives in the shape program's uniforms.
  if (program != shape_program_.id) return;
  const GLenum function = state.alpha_test ? state.alpha_function : GL_ALWAYS;
  if (!alpha_applied_ || function != applied_alpha_function_) {
    emscripten_glUniform1i(alpha_function_location_, static_cast<GLint>(function - GL_NEVER));
  }
  if (!alpha_applied_ || state.alpha_reference != applied_alpha_reference_) {
    emscripten_glUniform1f(alpha_reference_location_, state.alpha_reference);
  }
  applied_alpha_function_ = function;
  applied_alpha_reference_ = state.alpha_reference;
  alpha_applied_ = true;
}

void WebGlBackend::DrawTriangles(const DrawState& state, const std::vector<DrawVertex>& vertices,
                                 const std::vector<std::uint32_t>& indices) {
  if (!started_ || indices.empty()) return;
  const bool shaped = state.alpha_test || std::any_of(vertices.begin(), vertices.end(), [](const DrawVertex& v) {
                        return v.shape[3] != 0.0f;
                      });
  LinkedProgram& program = shaped ? shape_program_ : plain_program_;
  if (!Usable(program)) return;
  Apply(state, program);
  const std::vector<DrawVertex>* corners = &vertices;
  if (!indices_32_bit_) {
    unindexed_.clear();
    for (std::uint32_t index : indices) unindexed_.push_back(vertices[index]);
    corners = &unindexed_;
  }
  emscripten_glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  emscripten_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners->size() * sizeof(DrawVertex)),
                          corners->data(), GL_STREAM_DRAW);
  constexpr GLsizei stride = sizeof(DrawVertex);
  emscripten_glEnableVertexAttribArray(kPosition);
  emscripten_glEnableVertexAttribArray(kColour);
  emscripten_glEnableVertexAttribArray(kShape);
  emscripten_glVertexAttribPointer(kPosition, 4, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(DrawVertex, x)));
  emscripten_glVertexAttribPointer(kColour, 4, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(DrawVertex, r)));
  emscripten_glVertexAttribPointer(kShape, 4, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(DrawVertex, shape)));
  if (!indices_32_bit_) {
    emscripten_glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(corners->size()));
    return;
  }
  emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_);
  emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                          indices.data(), GL_STREAM_DRAW);
  emscripten_glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
}

void WebGlBackend::Clear(GLbitfield mask, const float colour[4], float depth) {
  if (!started_) return;
  emscripten_glClearColor(colour[0], colour[1], colour[2], colour[3]);
  emscripten_glClearDepthf(depth);
  emscripten_glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
}

void WebGlBackend::DrawImage(const DrawState& state, int x, int y, float z, int width, int height,
                             const std::uint8_t* rgba) {
  if (!started_ || state.viewport[2] <= 0 || state.viewport[3] <= 0) return;
  // The image's pixels land exactly on the window's: its edges lie on pixel boundaries.
  auto ndc_x = [&](int window_x) { return float(window_x - state.viewport[0]) * 2.0f / state.viewport[2] - 1.0f; };
  auto ndc_y = [&](int window_y) { return float(window_y - state.viewport[1]) * 2.0f / state.viewport[3] - 1.0f; };
  const float left = ndc_x(x), right = ndc_x(x + width), bottom = ndc_y(y), top = ndc_y(y + height);

  // An image of one colour (the black picture a no-clear effect starts from) that replaces what
  // it covers, with no blending and no depth test, is what a clear of its rectangle within the
  // viewport leaves: the first frame then waits for no shader to be readied for it.
  if (!state.blend && !state.depth_test &&
      OneColour(rgba, static_cast<std::size_t>(width) * static_cast<std::size_t>(height))) {
    const int clear_left = std::max(x, state.viewport[0]);
    const int clear_bottom = std::max(y, state.viewport[1]);
    const int clear_right = std::min(x + width, state.viewport[0] + state.viewport[2]);
    const int clear_top = std::min(y + height, state.viewport[1] + state.viewport[3]);
    if (clear_right <= clear_left || clear_top <= clear_bottom) return;
    emscripten_glEnable(GL_SCISSOR_TEST);
    emscripten_glScissor(clear_left, clear_bottom, clear_right - clear_left, clear_top - clear_bottom);
    emscripten_glClearColor(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
    emscripten_glClear(GL_COLOR_BUFFER_BIT);
    emscripten_glDisable(GL_SCISSOR_TEST);
    return;
  }

  if (!Usable(image_program_)) return;
  Apply(state, image_program_);
  emscripten_glActiveTexture(GL_TEXTURE0);
  emscripten_glBindTexture(GL_TEXTURE_2D, image_texture_);
  emscripten_glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  const float quad[6][8] = {
      {left, bottom, z, 1, 0, 0, 0, 0}, {right, bottom, z, 1, 1, 0, 0, 0}, {right, top, z, 1, 1, 1, 0, 0},
      {left, bottom, z, 1, 0, 0, 0, 0}, {right, top, z, 1, 1, 1, 0, 0},    {left, top, z, 1, 0, 1, 0, 0}};
  emscripten_glBindBuffer(GL_ARRAY_BUFFER, image_buffer_);
  emscripten_glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
  constexpr GLsizei stride = sizeof quad[0];
  emscripten_glEnableVertexAttribArray(kPosition);
  emscripten_glEnableVertexAttribArray(kColour);
  emscripten_glDisableVertexAttribArray(kShape);
  emscripten_glVertexAttribPointer(kPosition, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
  emscripten_glVertexAttribPointer(kColour, 4, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(4 * sizeof(float)));
  emscripten_glDrawArrays(GL_TRIANGLES, 0, 6);
}

void WebGlBackend::ReadImage(int x, int y, int width, int height, std::uint8_t* rgba) {
  if (!started_) return;
  emscripten_glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

}  // namespace web
