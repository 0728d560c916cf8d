/*
 * Turns the vertices given between Begin and End into indexed triangles in clip coordinates and
 * hands them to the back end in batches. Begin fixes the primitive, the combined matrix and the
 * batch's state; Vertex transforms each vertex and emits a shape once enough are held, while End
 * finishes quads and line loops. The Emit functions append to one shared pair of vertex and index
 * lists, which Flush draws and empties. Clearing, drawing an image and reading pixels flush first,
 * so the picture is built in call order. State setters only change attributes_, which the next
 * Begin compares with the waiting batch; apart from Color they are refused between Begin and End.
 */
#include "immediate_mode.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "pixel_rules.h"

namespace web {

namespace {

float ClampColour(float value) {
  const float clamped = std::clamp(value, 0.0f, 1.0f);  // NaN stays NaN and falls to 0 below
  return clamped > 0.0f ? clamped : 0.0f;
}

// Interpolates w along with x, y and z, because its callers cut in clip coordinates, before the
// division by w. Halfway here is generally not halfway on the screen.
Vec4 Lerp(const Vec4& a, const Vec4& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

void SetShape(DrawVertex& v, float x, float y, float z, float w) {
  v.shape[0] = x;
  v.shape[1] = y;
  v.shape[2] = z;
  v.shape[3] = w;
}

void SetColour(DrawVertex& v, const float colour[4]) {
  v.r = colour[0];
  v.g = colour[1];
  v.b = colour[2];
  v.a = colour[3];
}

// A w that is zero, negative or NaN counts as outside, so a point that passes can be divided by
// its w. A point exactly on a plane, such as x equal to w, is inside.
bool OutsideClipVolume(const Vec4& c) {
  return !(c.w > 0.0f) || c.x < -c.w || c.x > c.w || c.y < -c.w || c.y > c.w || c.z < -c.w || c.z > c.w;
}

}  // namespace

// The back end is held by reference and must outlive this object. The reserved room, 65536
// vertices and 131072 indices, outlasts each Flush, since clearing a vector keeps its capacity.
ImmediateMode::ImmediateMode(Backend& backend, ErrorReporter report_error)
    : backend_(backend), report_error_(std::move(report_error)) {
  batch_.reserve(1 << 16);
  batch_indices_.reserve(1 << 17);
}

void ImmediateMode::Tell(const std::string& message) const {
  // An empty reporter is allowed and means silence; calling an empty std::function would throw.
  if (report_error_) report_error_(message);
}

void ImmediateMode::RecordError(GLenum error) {
  if (first_error_ == GL_NO_ERROR) first_error_ = error;
}

bool ImmediateMode::RefusedInsideBegin() {
  if (inside_begin_) RecordError(GL_INVALID_OPERATION);
  return inside_begin_;
}

// Called between Begin and End, this answers GL_NO_ERROR but leaves GL_INVALID_OPERATION waiting,
// unless an earlier error already is. A call after End then returns what waits.
GLenum ImmediateMode::TakeError() {
  if (RefusedInsideBegin()) return GL_NO_ERROR;
  const GLenum error = first_error_;
  first_error_ = GL_NO_ERROR;
  return error;
}

// Whatever is not GL_PROJECTION selects the modelview stack. MatrixMode stores only the two
// supported modes, so CurrentStack relies on no other value arriving here.
gl_matrix::Stack& ImmediateMode::Stack(GLenum mode) {
  return mode == GL_PROJECTION ? projection_ : modelview_;
}

const Matrix4& ImmediateMode::CurrentMatrix(GLenum mode) const {
  return mode == GL_PROJECTION ? projection_.Top() : modelview_.Top();
}

void ImmediateMode::MatrixMode(GLenum mode) {
  if (RefusedInsideBegin()) return;
  if (mode != GL_MODELVIEW && mode != GL_PROJECTION) {
    // GL_TEXTURE is a real GL matrix mode, so it is reported to the page but is not a GL error.
    // Either way the mode stays as it was, and later matrix calls go to the stack chosen before.
    if (mode != GL_TEXTURE) RecordError(GL_INVALID_ENUM);
    Tell("glMatrixMode: only GL_MODELVIEW and GL_PROJECTION are supported");
    return;
  }
  attributes_.matrix_mode = mode;
}

void ImmediateMode::LoadIdentity() {
  if (RefusedInsideBegin()) return;
  CurrentStack().Top() = Matrix4::Identity();
}

void ImmediateMode::PushMatrix() {
  if (RefusedInsideBegin()) return;
  if (!CurrentStack().Push()) {
    RecordError(GL_STACK_OVERFLOW);
    Tell("glPushMatrix: stack overflow");
  }
}

void ImmediateMode::PopMatrix() {
  if (RefusedInsideBegin()) return;
  if (!CurrentStack().Pop()) {
    RecordError(GL_STACK_UNDERFLOW);
    Tell("glPopMatrix: stack underflow");
  }
}

void ImmediateMode::MultMatrix(const Matrix4& matrix) {
  if (RefusedInsideBegin()) return;
  CurrentStack().Multiply(matrix);
}

void ImmediateMode::Perspective(double fovy, double aspect, double z_near, double z_far) {
  if (RefusedInsideBegin()) return;
  const gl_matrix::PerspectiveResult perspective = gl_matrix::Perspective(fovy, aspect, z_near, z_far);
  // Parameters that give no valid projection leave the matrix as it is, and no error is recorded.
  if (perspective.valid) MultMatrix(perspective.matrix);
}

// Allowed between Begin and End, unlike the other setters, since each vertex may have its own
// colour. The values are stored unclamped; Vertex clamps its own copy.
void ImmediateMode::Color(float r, float g, float b, float a) {
  attributes_.colour[0] = r;
  attributes_.colour[1] = g;
  attributes_.colour[2] = b;
  attributes_.colour[3] = a;
}

void ImmediateMode::PointSize(float size) {
  if (RefusedInsideBegin()) return;
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(size > 0.0f)) return RecordError(GL_INVALID_VALUE);
  attributes_.point_size = size;
}

void ImmediateMode::LineWidth(float width) {
  if (RefusedInsideBegin()) return;
  if (!(width > 0.0f)) return RecordError(GL_INVALID_VALUE);
  attributes_.line_width = width;
}

void ImmediateMode::ShadeModel(GLenum mode) {
  if (RefusedInsideBegin()) return;
  if (mode != GL_FLAT && mode != GL_SMOOTH) return RecordError(GL_INVALID_ENUM);
  attributes_.shade_model = mode;
}

// The flags under draw are part of the state a batch is compared by. The two smoothing flags are
// not: they only choose the geometry that points and lines become, so smooth and plain shapes can
// share a batch.
void ImmediateMode::Enable(GLenum capability, bool on) {
  if (RefusedInsideBegin()) return;
  switch (capability) {
    case GL_BLEND: attributes_.draw.blend = on; break;
    case GL_DEPTH_TEST: attributes_.draw.depth_test = on; break;
    case GL_ALPHA_TEST: attributes_.draw.alpha_test = on; break;
    case GL_POINT_SMOOTH: attributes_.point_smooth = on; break;
    case GL_LINE_SMOOTH: attributes_.line_smooth = on; break;
    case GL_DITHER: break;  // nothing to dither on 8-bit channels
    default:
      // Turning off something unsupported asks for nothing the layer lacks, so only turning it on
      // is reported.
      if (on) Tell("glEnable: capability " + std::to_string(capability) + " is not supported");
  }
}

bool ImmediateMode::IsEnabled(GLenum capability) {
  if (RefusedInsideBegin()) return false;
  switch (capability) {
    case GL_BLEND: return attributes_.draw.blend;
    case GL_DEPTH_TEST: return attributes_.draw.depth_test;
    case GL_ALPHA_TEST: return attributes_.draw.alpha_test;
    case GL_POINT_SMOOTH: return attributes_.point_smooth;
    case GL_LINE_SMOOTH: return attributes_.line_smooth;
    default: return false;
  }
}

void ImmediateMode::BlendFunc(GLenum source, GLenum destination) {
  if (RefusedInsideBegin()) return;
  attributes_.draw.blend_source = source;
  attributes_.draw.blend_destination = destination;
}

void ImmediateMode::AlphaFunc(GLenum function, float reference) {
  if (RefusedInsideBegin()) return;
  attributes_.draw.alpha_function = function;
  attributes_.draw.alpha_reference = std::clamp(reference, 0.0f, 1.0f);
}

void ImmediateMode::DepthFunc(GLenum function) {
  if (RefusedInsideBegin()) return;
  attributes_.draw.depth_function = function;
}

// A width or height of zero is accepted here, so code that divides by the viewport must test for
// it first, as EmitPoint and EmitLine do. Points and lines already in the batch were placed with
// the old viewport and must be drawn with it, which the state comparison in StartBatchFor ensures.
void ImmediateMode::Viewport(int x, int y, int width, int height) {
  if (RefusedInsideBegin()) return;
  if (width < 0 || height < 0) return RecordError(GL_INVALID_VALUE);
  int* viewport = attributes_.draw.viewport;
  viewport[0] = x;
  viewport[1] = y;
  viewport[2] = width;
  viewport[3] = height;
}

void ImmediateMode::ClearColor(float r, float g, float b, float a) {
  if (RefusedInsideBegin()) return;
  const float values[4] = {r, g, b, a};
  for (int i = 0; i < 4; ++i) attributes_.clear_colour[i] = std::clamp(values[i], 0.0f, 1.0f);
}

void ImmediateMode::ClearDepth(double depth) {
  if (RefusedInsideBegin()) return;
  attributes_.clear_depth = static_cast<float>(std::clamp(depth, 0.0, 1.0));
}

void ImmediateMode::Clear(GLbitfield mask) {
  if (RefusedInsideBegin()) return Tell("glClear inside glBegin/glEnd");
  // The waiting triangles came before the clear; drawn after it, they would appear on top of the
  // emptied picture.
  Flush();
  backend_.Clear(mask, attributes_.clear_colour, attributes_.clear_depth);
}

// Needs a w above zero. The result's x and y are in pixels, but z stays in -1..1. With a viewport
// of 0, 0, 200, 100, the clip point (1, 0, 0, 2) has x 0.5 after division and lands at (150, 50).
Vec4 ImmediateMode::ToWindow(const Vec4& clip) const {
  const int* viewport = attributes_.draw.viewport;
  const float x = clip.x / clip.w, y = clip.y / clip.w, z = clip.z / clip.w;
  return {(x + 1.0f) * 0.5f * viewport[2] + viewport[0], (y + 1.0f) * 0.5f * viewport[3] + viewport[1], z, 1.0f};
}

// Undoes ToWindow for a point whose w is 1: in a viewport 200 wide starting at 0, x 150 becomes
// 0.5 again. The viewport's width and height must not be zero.
Vec4 ImmediateMode::FromWindow(float x, float y, float ndc_z) const {
  const int* viewport = attributes_.draw.viewport;
  return {(x - viewport[0]) * 2.0f / viewport[2] - 1.0f, (y - viewport[1]) * 2.0f / viewport[3] - 1.0f, ndc_z,
          1.0f};
}

void ImmediateMode::StartBatchFor(const DrawState& state) {
  // Flush draws with batch_state_, so it has to run before the new state is stored. Otherwise the
  // waiting triangles would be drawn with the state of those that follow.
  if (!batch_.empty() && batch_state_ != state) Flush();
  batch_state_ = state;
}

void ImmediateMode::Begin(GLenum mode) {
  if (RefusedInsideBegin()) return Tell("glBegin inside glBegin/glEnd");
  switch (mode) {
    case GL_POINTS: case GL_LINES: case GL_LINE_STRIP: case GL_LINE_LOOP: case GL_TRIANGLES:
    case GL_TRIANGLE_STRIP: case GL_TRIANGLE_FAN: case GL_QUADS: case GL_QUAD_STRIP: case GL_POLYGON:
      break;
    default:
      RecordError(GL_INVALID_ENUM);
      return Tell("glBegin: unknown primitive " + std::to_string(mode));
  }
  inside_begin_ = true;
  primitive_ = mode;
  primitive_vertices_.clear();
  vertices_since_begin_ = 0;
  // One product serves the whole primitive, because the matrix calls are refused until End.
  // RasterPos works out its own product, since this one may be out of date by then.
  model_view_projection_ = projection_.Top() * modelview_.Top();
  // From here to End the batch's state equals attributes_.draw, as nothing can change it
  // meanwhile. The Emit functions rely on this when they read the viewport from attributes_.
  StartBatchFor(attributes_.draw);
}

void ImmediateMode::Vertex(float x, float y, float z) {
  if (!inside_begin_) return;  // GL ignores a vertex outside glBegin/glEnd
  PendingVertex v;
  v.clip = model_view_projection_ * Vec4{x, y, z, 1.0f};
  // The current colour is copied now, so a later Color call changes only the vertices after it.
  for (int i = 0; i < 4; ++i) v.colour[i] = ClampColour(attributes_.colour[i]);
  const std::size_t index = vertices_since_begin_++;
  std::vector<PendingVertex>& held = primitive_vertices_;

  switch (primitive_) {
    case GL_POINTS:
      EmitPoint(v);
      break;
    case GL_LINES:
      held.push_back(v);
      if (held.size() == 2) {
        EmitLine(held[0], held[1]);
        held.clear();
      }
      break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
      // Only the latest vertex is held: each new one draws a segment from it and takes its place,
      // so n vertices give n - 1 segments. The first is kept aside for the segment with which End
      // closes a loop.
      if (index == 0) first_vertex_ = v;
      if (!held.empty()) EmitLine(held[0], v);
      held.assign(1, v);
      break;
    case GL_TRIANGLES:
      held.push_back(v);
      if (held.size() == 3) {
        EmitTriangle(held[0], held[1], held[2], held[2]);
        held.clear();
      }
      break;
    case GL_TRIANGLE_STRIP:
      held.push_back(v);
      if (held.size() == 3) {
        EmitTriangle(held[0], held[1], held[2], held[2]);
        // Dropping the oldest vertex leaves the edge shared with the next triangle: vertices 0 to
        // 3 give (0, 1, 2) and then (1, 2, 3). Their turning direction alternates, which
        // EmitTriangle does not look at.
        held.erase(held.begin());
      }
      break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
      // A polygon is drawn as the fan of its vertices; flat shading takes its first vertex.
      if (index == 0) {
        // The first vertex is kept apart and never enters held, so vertex 1 only fills held and
        // vertex 2 draws the first triangle. Five vertices give (0, 1, 2), (0, 2, 3) and (0, 3,
        // 4).
        first_vertex_ = v;
      } else if (!held.empty()) {
        EmitTriangle(first_vertex_, held[0], v, primitive_ == GL_POLYGON ? first_vertex_ : v);
      }
      if (index > 0) held.assign(1, v);
      break;
    case GL_QUADS:
      held.push_back(v);  // drawn at glEnd, once it is known whether any corner lies outside
      break;
    case GL_QUAD_STRIP:
      held.push_back(v);
      if (held.size() == 4) {
        // A strip's vertices zigzag, so going round the quad the order is 0, 1, 3, 2. Both
        // triangles share the diagonal from 0 to 3 and take vertex 3 for flat shading; the last
        // two vertices then stay as the next quad's first edge.
        EmitTriangle(held[0], held[1], held[3], held[3]);
        EmitTriangle(held[0], held[3], held[2], held[3]);
        held.erase(held.begin(), held.begin() + 2);
      }
      break;
    default:
      break;
  }
}

void ImmediateMode::End() {
  if (!inside_begin_) {
    RecordError(GL_INVALID_OPERATION);
    return Tell("glEnd without glBegin");
  }
  // The held vertex is the last one given. With two vertices the closing segment runs back over
  // the first; with none there would be no element to read, hence the test.
  if (primitive_ == GL_LINE_LOOP && vertices_since_begin_ >= 2) EmitLine(primitive_vertices_[0], first_vertex_);
  if (primitive_ == GL_QUADS) EmitQuads(primitive_vertices_);
  inside_begin_ = false;
  // Vertices that did not complete a primitive are dropped here without an error, such as the
  // fourth of GL_TRIANGLES.
  primitive_vertices_.clear();
}

void ImmediateMode::EmitQuads(const std::vector<PendingVertex>& corners) {
  // Mesa splits a quad on the diagonal from its first corner to its third, unless some corner of
  // the glBegin/glEnd lies outside the clip volume: then the whole run goes through its clipper,
  // which splits every quad on the diagonal from the second corner to the fourth. A quad whose
  // corners are not in one plane shows which (the other diagonal draws another surface, and
  // where the quad crosses the near plane a cut along the other diagonal takes the colours of
  // its ends across most of the window), so the layer splits as Mesa does.
  const bool clipped = std::any_of(corners.begin(), corners.end(),
                                   [](const PendingVertex& corner) { return OutsideClipVolume(corner.clip); });
  // Leftover corners are ignored: six corners draw one quad. Adding to i, rather than subtracting
  // from the unsigned size, keeps the test right for an empty list.
  for (std::size_t i = 0; i + 3 < corners.size(); i += 4) {
    const PendingVertex* q = &corners[i];
    if (clipped) {
      EmitTriangle(q[0], q[1], q[3], q[3]);
      EmitTriangle(q[1], q[2], q[3], q[3]);
    } else {
      // The fourth corner is the provoking one for both halves, even though this half does not
      // contain it, so a flat quad has one colour.
      EmitTriangle(q[0], q[1], q[2], q[3]);
      EmitTriangle(q[0], q[2], q[3], q[3]);
    }
  }
}

void ImmediateMode::EmitTriangle(const PendingVertex& a, const PendingVertex& b, const PendingVertex& c,
                                 const PendingVertex& provoking) {
  // Cut at the near plane (z >= -w) here, as GL clips, in clip coordinates before any division,
  // the colour following the cut linearly: the GPU then never meets a corner behind the eye,
  // whose handling varies between WebGL implementations. The other planes are left to the GPU.
  const bool flat = attributes_.shade_model == GL_FLAT;
  auto distance = [](const PendingVertex& p) { return p.clip.z + p.clip.w; };
  // Four places suffice. One corner outside leaves two corners and two cuts, two outside leave one
  // corner and two cuts, and the cut edges of a triangle number either none or two.
  PendingVertex kept[4];
  int count = 0;
  const PendingVertex* corners[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    const PendingVertex& from = *corners[i];
    const PendingVertex& to = *corners[(i + 1) % 3];
    const float d_from = distance(from), d_to = distance(to);
    if (d_from >= 0.0f) kept[count++] = from;
    if ((d_from >= 0.0f) != (d_to >= 0.0f)) {
      // Computed from the corner outside, so that both triangles sharing an edge cut it alike.
      const bool from_outside = d_from < 0.0f;
      const PendingVertex& out = from_outside ? from : to;
      const PendingVertex& in = from_outside ? to : from;
      // The outside distance is negative and the inside one is not, so the divisor cannot be zero.
      // Distances of -1 and 3 give -1 / -4, a cut a quarter of the way in from the outside corner.
      const float t = distance(out) / (distance(out) - distance(in));
      PendingVertex& cut = kept[count++];
      cut.clip = Lerp(out.clip, in.clip, t);
      for (int k = 0; k < 4; ++k) cut.colour[k] = out.colour[k] + (in.colour[k] - out.colour[k]) * t;
    }
  }
  if (count < 3) return;
  // Taken before the vertices are appended, since indices count from the start of the whole batch.
  // Four kept corners become the fan (0, 1, 2) and (0, 2, 3), each offset by this value.
  const auto first = static_cast<std::uint32_t>(batch_.size());
  for (int i = 1; i + 1 < count; ++i) {
    batch_indices_.insert(batch_indices_.end(), {first, first + i, first + i + 1});
  }
  for (int i = 0; i < count; ++i) {
    DrawVertex v;
    v.x = kept[i].clip.x, v.y = kept[i].clip.y, v.z = kept[i].clip.z, v.w = kept[i].clip.w;
    SetColour(v, flat ? provoking.colour : kept[i].colour);
    SetShape(v, 0, 0, 0, 0);
    batch_.push_back(v);
  }
}

// The corners must go round the quad in order, because the two triangles share the diagonal from
// the first to the third. A zigzag order would make them overlap.
void ImmediateMode::EmitQuad(const DrawVertex corners[4]) {
  const auto first = static_cast<std::uint32_t>(batch_.size());
  batch_indices_.insert(batch_indices_.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  batch_.insert(batch_.end(), corners, corners + 4);
}

void ImmediateMode::EmitPoint(const PendingVertex& p) {
  const int* viewport = attributes_.draw.viewport;
  // The centre alone decides: a wide point whose centre lies outside is dropped whole, even if its
  // square would reach into the window.
  if (viewport[2] <= 0 || viewport[3] <= 0 || OutsideClipVolume(p.clip)) return;
  const Vec4 centre = ToWindow(p.clip);
  DrawVertex corners[4];
  if (attributes_.point_smooth) {
    const float radius = std::max(attributes_.point_size, kLeastSmoothPointSize) / 2;
    const float offsets[4][2] = {{-radius, -radius}, {-radius, radius}, {radius, radius}, {radius, -radius}};
    for (int i = 0; i < 4; ++i) {
      const Vec4 at = FromWindow(centre.x + offsets[i][0], centre.y + offsets[i][1], centre.z);
      corners[i].x = at.x, corners[i].y = at.y, corners[i].z = at.z, corners[i].w = at.w;
      // The shape holds each corner's offset from the centre in pixels, which interpolates to each
      // pixel's own offset. These corners have w 1, so unlike a line's they need no scaling by w.
      SetShape(corners[i], offsets[i][0], offsets[i][1], 0, -radius);
    }
  } else {
    const PixelSquare square = SquarePoint(centre.x, centre.y, attributes_.point_size);
    const float xs[4] = {square.left, square.left, square.right, square.right};
    const float ys[4] = {square.bottom, square.top, square.top, square.bottom};
    for (int i = 0; i < 4; ++i) {
      const Vec4 at = FromWindow(xs[i], ys[i], centre.z);
      corners[i].x = at.x, corners[i].y = at.y, corners[i].z = at.z, corners[i].w = at.w;
      SetShape(corners[i], 0, 0, 0, 0);
    }
  }
  for (DrawVertex& corner : corners) SetColour(corner, p.colour);
  EmitQuad(corners);
}

void ImmediateMode::EmitLine(const PendingVertex& first, const PendingVertex& second) {
  const int* viewport = attributes_.draw.viewport;
  if (viewport[2] <= 0 || viewport[3] <= 0) return;
  // The kept span is given as two fractions of the way from first to second in clip coordinates,
  // and colours and ends are both taken at those fractions. Parts beyond the sides of the window
  // are not cut here.
  const std::optional<LineSpan> kept = ClipLineToDepthRange(first.clip.z, first.clip.w, second.clip.z, second.clip.w);
  if (!kept) return;
  const bool flat = attributes_.shade_model == GL_FLAT;
  float start_colour[4], end_colour[4];
  LineColourAt(first.colour, second.colour, flat, kept->start, start_colour);
  LineColourAt(first.colour, second.colour, flat, kept->end, end_colour);
  const Vec4 start_clip = Lerp(first.clip, second.clip, kept->start);
  const Vec4 end_clip = Lerp(first.clip, second.clip, kept->end);
  // An end can lie within the depth range and still have a w of zero, where both depth planes
  // meet. ToWindow would divide by it.
  if (!(start_clip.w > 0.0f) || !(end_clip.w > 0.0f)) return;
  const Vec4 start = ToWindow(start_clip), end = ToWindow(end_clip);
  const LineEnd from{start.x, start.y, start.z}, to{end.x, end.y, end.z};
  LineCorner quad[4];
  const bool drawn = attributes_.line_smooth ? SmoothLineQuad(from, to, attributes_.line_width, quad)
                                             : WideLineQuad(from, to, attributes_.line_width, quad);
  if (!drawn) return;

  // Each corner carries the w and the colour the line has at its place, so that the GPU, which
  // interpolates with perspective as GL does, gives every pixel the colour GL gives it. Past an
  // end (the quad reaches whole pixels) the colour goes on beyond 0..1 and the fragment stage
  // clamps it.
  const LinePerspective perspective{start_clip.w / end_clip.w};
  DrawVertex corners[4];
  for (int i = 0; i < 4; ++i) {
    const LineCorner& corner = quad[i];
    // Its clip coordinates are the window's scaled by the line's w there (in units of the start's).
    const float w = 1.0f / perspective.InverseAt(corner.s);
    const Vec4 at = FromWindow(corner.x, corner.y, corner.z);
    // Multiplying x, y, z and w alike does not move the corner, as the GPU divides by w again. It
    // changes only how colour and shape are interpolated between corners.
    corners[i].x = at.x * w, corners[i].y = at.y * w, corners[i].z = at.z * w, corners[i].w = w;
    const float weight_end = perspective.EndWeight(corner.s);
    float colour[4];
    // The weight may pass 1 beyond the line's end: from 0.2 to 0.6 with a weight of 1.1 the
    // channel becomes 0.64.
    for (int k = 0; k < 4; ++k) colour[k] = start_colour[k] + (end_colour[k] - start_colour[k]) * weight_end;
    SetColour(corners[i], colour);
    // The distances in pixels must go linearly across the screen: they are sent times w, and the
    // fragment stage multiplies them by gl_FragCoord.w (1/w, linear on the screen). A filled
    // corner's zeros stay zeros whatever its w.
    for (int k = 0; k < 4; ++k) corners[i].shape[k] = corner.shape[k] == 0.0f ? 0.0f : corner.shape[k] * w;
  }
  EmitQuad(corners);
}

void ImmediateMode::RasterPos(float x, float y, float z, float w) {
  if (RefusedInsideBegin()) return;
  const Vec4 clip = (projection_.Top() * modelview_.Top()) * Vec4{x, y, z, w};
  // An invalid position leaves the old window coordinates in place but unused: DrawPixels and
  // Bitmap do nothing until a valid RasterPos, or a PopAttrib that restores one.
  attributes_.raster_valid = !OutsideClipVolume(clip);
  if (attributes_.raster_valid) attributes_.raster_window = ToWindow(clip);
}

void ImmediateMode::DrawPixels(int width, int height, GLenum format, GLenum type, const void* pixels) {
  if (RefusedInsideBegin()) return;
  if (width < 0 || height < 0) return RecordError(GL_INVALID_VALUE);
  if (format != GL_RGBA || type != GL_UNSIGNED_BYTE) {
    return Tell("glDrawPixels: only GL_RGBA and GL_UNSIGNED_BYTE are supported");
  }
  if (!attributes_.raster_valid || width == 0 || height == 0) return;
  // The image goes straight to the back end with the current state instead of joining the batch,
  // so earlier triangles must be drawn first to lie beneath it.
  Flush();
  const Vec4& at = attributes_.raster_window;
  backend_.DrawImage(attributes_.draw, static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)),
                     at.z, width, height, static_cast<const std::uint8_t*>(pixels));
  ++draws_;
}

void ImmediateMode::Bitmap(int width, int height, float xmove, float ymove, const GLubyte* bitmap) {
  if (RefusedInsideBegin()) return;
  if (width < 0 || height < 0) return RecordError(GL_INVALID_VALUE);
  if (width > 0 && height > 0 && bitmap) return Tell("glBitmap: only an empty bitmap is supported");
  if (!attributes_.raster_valid) return;
  // Fractions add up here, because rounding to whole pixels happens only in DrawPixels: two moves
  // of 0.5 make exactly one pixel.
  attributes_.raster_window.x += xmove;
  attributes_.raster_window.y += ymove;
}

void ImmediateMode::ReadPixels(int x, int y, int width, int height, GLenum format, GLenum type, void* pixels) {
  if (RefusedInsideBegin()) return;
  if (width < 0 || height < 0) return RecordError(GL_INVALID_VALUE);
  if (format != GL_RGBA || type != GL_UNSIGNED_BYTE) {
    return Tell("glReadPixels: only GL_RGBA and GL_UNSIGNED_BYTE are supported");
  }
  if (width == 0 || height == 0) return;
  // Without this the waiting triangles would be absent from the pixels read. The caller's buffer
  // needs four bytes a pixel, so 400 for a 10 by 10 area.
  Flush();
  backend_.ReadImage(x, y, width, height, static_cast<std::uint8_t*>(pixels));
}

void ImmediateMode::PushAttrib(GLbitfield mask) {
  if (RefusedInsideBegin()) return;
  if (attribute_stack_.size() >= kAttributeStackDepth) {
    RecordError(GL_STACK_OVERFLOW);
    return Tell("glPushAttrib: stack overflow");
  }
  // Everything is saved whatever the mask; the mask is kept beside it and decides in PopAttrib
  // what comes back.
  attribute_stack_.push_back({mask, attributes_});
}

void ImmediateMode::PopAttrib() {
  if (RefusedInsideBegin()) return;
  if (attribute_stack_.empty()) {
    RecordError(GL_STACK_UNDERFLOW);
    return Tell("glPopAttrib: stack underflow");
  }
  // This must be a copy, since pop_back destroys the element and a reference to it would dangle.
  const SavedAttributes saved = attribute_stack_.back();
  attribute_stack_.pop_back();
  const Attributes& old = saved.attributes;
  Attributes& now = attributes_;
  const GLbitfield mask = saved.mask;
  if (mask & GL_CURRENT_BIT) {
    std::copy(std::begin(old.colour), std::end(old.colour), std::begin(now.colour));
    now.raster_window = old.raster_window;
    now.raster_valid = old.raster_valid;
  }
  // An enable flag belongs to two GL groups, its own and GL_ENABLE_BIT, and either brings it back.
  // The matching functions and values return only with their own group. No flush is needed, as the
  // next Begin compares states.
  if (mask & (GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT)) {
    now.draw.blend = old.draw.blend;
    now.draw.alpha_test = old.draw.alpha_test;
  }
  if (mask & (GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT)) now.draw.depth_test = old.draw.depth_test;
  if (mask & (GL_ENABLE_BIT | GL_POINT_BIT)) now.point_smooth = old.point_smooth;
  if (mask & (GL_ENABLE_BIT | GL_LINE_BIT)) now.line_smooth = old.line_smooth;
  if (mask & GL_TRANSFORM_BIT) now.matrix_mode = old.matrix_mode;
  if (mask & GL_COLOR_BUFFER_BIT) {
    now.draw.blend_source = old.draw.blend_source;
    now.draw.blend_destination = old.draw.blend_destination;
    now.draw.alpha_function = old.draw.alpha_function;
    now.draw.alpha_reference = old.draw.alpha_reference;
    std::copy(std::begin(old.clear_colour), std::end(old.clear_colour), std::begin(now.clear_colour));
  }
  if (mask & GL_DEPTH_BUFFER_BIT) {
    now.draw.depth_function = old.draw.depth_function;
    now.clear_depth = old.clear_depth;
  }
  if (mask & GL_POINT_BIT) now.point_size = old.point_size;
  if (mask & GL_LINE_BIT) now.line_width = old.line_width;
  if (mask & GL_VIEWPORT_BIT) std::copy(std::begin(old.draw.viewport), std::end(old.draw.viewport), now.draw.viewport);
  if (mask & GL_LIGHTING_BIT) now.shade_model = old.shade_model;
}

// The caller provides room for four values for GL_VIEWPORT and one for the others. An answer of
// false means that values was not written.
bool ImmediateMode::GetIntegers(GLenum name, GLint* values) {
  if (RefusedInsideBegin()) return false;
  switch (name) {
    case GL_VIEWPORT: std::copy(std::begin(attributes_.draw.viewport), std::end(attributes_.draw.viewport), values); return true;
    case GL_MATRIX_MODE: values[0] = static_cast<GLint>(attributes_.matrix_mode); return true;
    case GL_SHADE_MODEL: values[0] = static_cast<GLint>(attributes_.shade_model); return true;
    case GL_DEPTH_FUNC: values[0] = static_cast<GLint>(attributes_.draw.depth_function); return true;
    case GL_BLEND_SRC: values[0] = static_cast<GLint>(attributes_.draw.blend_source); return true;
    case GL_BLEND_DST: values[0] = static_cast<GLint>(attributes_.draw.blend_destination); return true;
    case GL_MODELVIEW_STACK_DEPTH: values[0] = static_cast<GLint>(modelview_.Depth()); return true;
    case GL_PROJECTION_STACK_DEPTH: values[0] = static_cast<GLint>(projection_.Depth()); return true;
    default:
      Tell("glGetIntegerv: query " + std::to_string(name) + " is not supported");
      return false;
  }
}

bool ImmediateMode::GetFloats(GLenum name, GLfloat* values) {
  if (RefusedInsideBegin()) return false;
  switch (name) {
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX: {
      const Matrix4& matrix = CurrentMatrix(name == GL_MODELVIEW_MATRIX ? GL_MODELVIEW : GL_PROJECTION);
      // Writes sixteen floats, so the caller's array must hold that many for a matrix query.
      std::copy(matrix.m.begin(), matrix.m.end(), values);
      return true;
    }
    case GL_POINT_SIZE: values[0] = attributes_.point_size; return true;
    case GL_LINE_WIDTH: values[0] = attributes_.line_width; return true;
    default:
      Tell("glGetFloatv: query " + std::to_string(name) + " is not supported");
      return false;
  }
}

void ImmediateMode::Flush() {
  if (batch_.empty()) return;
  // Draws with the state stored at Begin, not attributes_, which may have changed since. Called
  // between Begin and End this splits the primitive over two draws with the same state, as held
  // vertices are kept.
  backend_.DrawTriangles(batch_state_, batch_, batch_indices_);
  ++draws_;
  batch_.clear();
  batch_indices_.clear();
}

// Counts batches and images but not clears. Triangles still waiting are counted only once flushed,
// so a caller wanting a full count calls Flush first.
int ImmediateMode::TakeDrawCount() {
  const int draws = draws_;
  draws_ = 0;
  return draws;
}

}  // namespace web
