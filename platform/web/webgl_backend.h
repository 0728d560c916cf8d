// The immediate-mode layer's draws, done with WebGL 1 through Emscripten's bindings: one
// shader pair for every point, line and triangle (colour per vertex, coverage from the shape,
// the alpha test), a plainer one for filled triangles alone, one for images, and only the
// state changes a draw needs.
#pragma once

#include <string>
#include <vector>

#include "draw_backend.h"

namespace web {

class WebGlBackend : public Backend {
 public:
  // Once the WebGL context is current: readies the buffers. Nothing here can fail: each shader
  // program is compiled at its first draw, so that a page waits for none it does not use, and
  // one that fails is told through ReportError and its draws are left out.
  // indices_32_bit: whether WebGL reads 32-bit indices (OES_element_index_uint).
  void Start(bool indices_32_bit);

  void DrawTriangles(const DrawState& state, const std::vector<DrawVertex>& vertices,
                     const std::vector<std::uint32_t>& indices) override;
  void Clear(GLbitfield mask, const float colour[4], float depth) override;
  void DrawImage(const DrawState& state, int x, int y, float z, int width, int height,
                 const std::uint8_t* rgba) override;
  void ReadImage(int x, int y, int width, int height, std::uint8_t* rgba) override;

 private:
  struct LinkedProgram {
    const char* vertex_shader = nullptr;
    std::string fragment_shader;
    unsigned id = 0;
    bool checked = false;  // whether it has been linked and asked about
    bool usable = false;
  };

  // Whether the program linked; the first call links it, tells a failure and takes its uniforms.
  bool Usable(LinkedProgram& program);
  void Apply(const DrawState& state, const LinkedProgram& program);

  bool started_ = false;
  bool indices_32_bit_ = false;
  std::vector<DrawVertex> unindexed_;  // without 32-bit indices: each triangle's corners in turn
  LinkedProgram shape_program_;
  LinkedProgram plain_program_;
  LinkedProgram image_program_;
  unsigned vertex_buffer_ = 0;
  unsigned index_buffer_ = 0;
  unsigned image_buffer_ = 0;
  unsigned image_texture_ = 0;
  int alpha_function_location_ = -1;
  int alpha_reference_location_ = -1;
  unsigned current_program_ = 0;
  bool applied_valid_ = false;
  DrawState applied_;
  bool alpha_applied_ = false;
  unsigned applied_alpha_function_ = 0;
  float applied_alpha_reference_ = 0.0f;
};

}  // namespace web
