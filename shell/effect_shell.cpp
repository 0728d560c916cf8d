/*
 * Starts small GLUT effects and keeps them animating, driven by one constant table of settings. A
 * program such as pointeur looks up its row by name and passes it with its callbacks to RunEffect,
 * which creates the window and its GL context before any state is set. Its callbacks then return
 * here with the same row, to ApplyGlState at start-up and to ApplyProjection when the window
 * changes size. Draw finishes in EndFrame, whose redisplay request leads to the next frame. The
 * row's pattern fixes both the start-up order and the matrix selected when Draw begins, so a
 * pattern and its Draw must agree.
 */
#include "effect_shell.h"

#include <GL/glut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// GLUT_DOUBLE is in both modes because EndFrame swaps buffers. The depth buffer is asked for here
// since the presets that enable the depth test need one.
constexpr unsigned kWithDepth = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;
constexpr unsigned kNoDepth = GLUT_RGB | GLUT_DOUBLE;
constexpr auto kRelease = StartupPattern::Release;
constexpr auto kNoClear = StartupPattern::NoClear;
constexpr auto kScene = StartupPattern::Scene;

}  // namespace

// Every initialiser is a constant, so the table is ready before any dynamic initialisation runs.
// Programs rely on that when they bind a static reference through ShellSettingsFor before main; a
// row with a value computed at run time could be read too early. Designated initialisers must
// follow the order of the fields in ShellSettings.
const ShellSettings kShellSettings[] = {
    {.program = "effet_r1", .title = "Effet (release 1)", .summary = "a turning burst of growing squares",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 45, .near_plane = 0.01, .far_plane = 100,
     .preset = GlPreset::AdditiveSprites, .still_frame = 40},
    {.program = "effet_r2", .title = "Effet (release 2)", .summary = "the turning burst, fading ten times slower",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 45, .near_plane = 0.01, .far_plane = 100,
     .preset = GlPreset::AdditiveSprites},
    {.program = "effet_r3", .title = "Effet (release 3)", .summary = "a tumbling funnel of lifted squares",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 45, .near_plane = 0.01, .far_plane = 100,
     .preset = GlPreset::AdditiveSprites},
    {.program = "effet_r4", .title = "Effet (release 4)", .summary = "a burst of points",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 45, .near_plane = 0.01, .far_plane = 100,
     .preset = GlPreset::AdditiveSprites, .point_size = 3},
    {.program = "effet_r5", .title = "Effet (release 5)", .summary = "a shaking burst of points of many sizes",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 45, .near_plane = 0.01, .far_plane = 100,
     .preset = GlPreset::AdditiveSprites},
    {.program = "effet_r6", .title = "Effet (release 6)", .summary = "a two-tone radial spray of points",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 120, .near_plane = 0.01, .far_plane = 100,
     .preset = GlPreset::AdditiveSprites, .point_size = 3},
    {.program = "effet_r7", .title = "Effet (release 7)", .summary = "a radial spray of long fading lines",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 120, .near_plane = 0.01, .far_plane = 100,
     .preset = GlPreset::AdditiveSprites, .point_size = 3},
    {.program = "effet_r8", .title = "Effet (release 8)", .summary = "radial streaks in flickering colours",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 120, .near_plane = 1, .far_plane = 100,
     .preset = GlPreset::AdditiveSprites},
    {.program = "effet_r9", .title = "Effet (release 9)", .summary = "turning streaks rising towards the eye",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 120, .near_plane = 0.01, .far_plane = 200,
     .preset = GlPreset::AdditiveSprites, .point_size = 3, .still_frame = 540},
    {.program = "effet_r10", .title = "Effet (release 10)", .summary = "a fast-spinning burst of streaks",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 120, .near_plane = 0.01, .far_plane = 200,
     .preset = GlPreset::AdditiveSprites, .point_size = 3, .still_frame = 440},
    {.program = "effet_r11", .title = "Effet (release 11)", .summary = "spinning quads strung between particles",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 120, .near_plane = 0.01, .far_plane = 200,
     .preset = GlPreset::AdditiveSprites, .point_size = 3, .still_frame = 240},
    {.program = "effet_r12", .title = "Effet (release 12)", .summary = "a pulsing saddle ring of quads",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 45, .near_plane = 0.01, .far_plane = 100,
     .preset = GlPreset::Additive, .point_size = 3},
    {.program = "effet_r13", .title = "Effet (release 13)", .summary = "spinning triangle slivers",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 120, .near_plane = 0.01, .far_plane = 200,
     .preset = GlPreset::Additive, .still_frame = 300},
    {.program = "effet_r14", .title = "Effet (release 14)", .summary = "wind-blown sparks",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 45, .near_plane = 0.01, .far_plane = 100,
     .preset = GlPreset::Plain, .point_size = 3},
    {.program = "effet_r15", .title = "Effet (release 15)", .summary = "a wind-blown loop of lines",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 45, .near_plane = 0.01, .far_plane = 100,
     .preset = GlPreset::AdditiveLines, .line_width = 3},
    {.program = "effet_r16", .title = "Effet (release 16)", .summary = "a falling burst of sparks",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kWithDepth, .pattern = kRelease,
     .field_of_view = 45, .near_plane = 0.01, .far_plane = 100,
     .preset = GlPreset::Plain, .line_width = 3},
    {.program = "effet_nc1", .title = "Effet No Clear (release 1)", .summary = "a curve traced dot by dot",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kNoDepth, .pattern = kNoClear,
     .field_of_view = 90, .near_plane = 1, .far_plane = 100,
     .preset = GlPreset::Blended, .clear = FrameClear::Nothing, .still_frame = 700},
    {.program = "effet_nc2", .title = "Effet No Clear (release 2)", .summary = "a fan of rays from the curve to the centre",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kNoDepth, .pattern = kNoClear,
     .field_of_view = 90, .near_plane = 1, .far_plane = 100,
     .preset = GlPreset::BlendedLines, .smooth_shading = true, .clear = FrameClear::Nothing,
     .still_frame = 700},
    {.program = "effet_nc3", .title = "Effet No Clear (release 3)", .summary = "a band of strokes along the curve",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kNoDepth, .pattern = kNoClear,
     .field_of_view = 90, .near_plane = 1, .far_plane = 100,
     .preset = GlPreset::BlendedLines, .smooth_shading = true, .clear = FrameClear::Nothing,
     .still_frame = 700},
    {.program = "effet_nc4", .title = "Effet No Clear (release 4)", .summary = "a comet segment running round the curve",
     .width = 300, .height = 300, .x = 100, .y = 100, .display_mode = kNoDepth, .pattern = kNoClear,
     .field_of_view = 90, .near_plane = 1, .far_plane = 100,
     .preset = GlPreset::BlendedLines, .smooth_shading = true, .line_width = 5, .still_frame = 245},
    {.program = "pointeur", .title = "Pointeur", .summary = "a string figure of sparkling rainbow dots",
     .width = 500, .height = 500, .x = 50, .y = 50, .display_mode = kWithDepth, .pattern = kScene,
     .field_of_view = 90, .near_plane = 1, .far_plane = 100,
     .preset = GlPreset::SmoothPoints, .still_frame = 30},
    {.program = "disco", .title = "Disco", .summary = "the string figure in rainbow dashes",
     .width = 500, .height = 500, .x = 50, .y = 50, .display_mode = kWithDepth, .pattern = kScene,
     .field_of_view = 90, .near_plane = 1, .far_plane = 100,
     .preset = GlPreset::BlendedLines, .still_frame = 30},
    {.program = "ovni", .title = "OVNI", .summary = "two string stars shaped like a flying saucer",
     .width = 500, .height = 500, .x = 50, .y = 50, .display_mode = kWithDepth, .pattern = kScene,
     .field_of_view = 90, .near_plane = 1, .far_plane = 100,
     .preset = GlPreset::BlendedLines, .still_frame = 240},
    {.program = "exotic", .title = "Exotic", .summary = "a mosaic of quads in aqua and lime",
     .width = 500, .height = 500, .x = 50, .y = 50, .display_mode = kWithDepth, .pattern = kScene,
     .field_of_view = 90, .near_plane = 1, .far_plane = 100,
     .preset = GlPreset::Plain, .still_frame = 30},
};

// The header declares the array without a bound, so sizeof works only here, where the rows are
// visible, and users of the table need this count to walk it.
const std::size_t kShellSettingsCount = sizeof kShellSettings / sizeof kShellSettings[0];

// Compares the text exactly, case included, and takes the first match, so a duplicate name would
// hide the later row. Called from a static initialiser, as in pointeur, an unknown name stops the
// program before main begins.
const ShellSettings& ShellSettingsFor(const char* program) {
  for (const ShellSettings& row : kShellSettings) {
    if (std::strcmp(row.program, program) == 0) return row;
  }
  std::fprintf(stderr, "effets: no settings for program '%s'\n", program);
  std::abort();
}

namespace {

// glutInit comes first because the other GLUT calls depend on it; it takes argc by pointer so that
// it can remove the options it recognises from argv.
void OpenWindow(const ShellSettings& settings, int* argc, char** argv) {
  glutInit(argc, argv);
  // GLUT only stores these three settings until glutCreateWindow reads them, so both orders give
  // the same window, but all of them must precede its creation.
  if (settings.pattern == StartupPattern::Release) {
    glutInitWindowSize(settings.width, settings.height);
    glutInitWindowPosition(settings.x, settings.y);
    glutInitDisplayMode(settings.display_mode);
  } else {
    glutInitDisplayMode(settings.display_mode);
    glutInitWindowSize(settings.width, settings.height);
    glutInitWindowPosition(settings.x, settings.y);
  }
  glutCreateWindow(settings.title);
}

// GLUT attaches callbacks to the current window, so this must follow OpenWindow. Nothing is called
// back until the main loop runs, which is why either order works.
void RegisterCallbacks(const ShellSettings& settings, const EffectFunctions& effect) {
  if (settings.pattern == StartupPattern::NoClear) {
    glutDisplayFunc(effect.draw);
    glutReshapeFunc(effect.reshape);
  } else {
    glutReshapeFunc(effect.reshape);
    glutDisplayFunc(effect.draw);
  }
}

}  // namespace

int RunEffect(const ShellSettings& settings, int* argc, char** argv, const EffectFunctions& effect) {
  OpenWindow(settings, argc, argv);
  if (settings.pattern == StartupPattern::Scene) {
    // The scenes have no start-up work of their own and set their state after the callbacks.
    RegisterCallbacks(settings, effect);
    effect.init_gl();
  } else {
    // The start-up work sees a window and a context, but none of the fixed state yet.
    if (effect.start_up) effect.start_up();
    // Runs after the start-up work, so the fixed state wins wherever both set the same thing.
    effect.init_gl();
    RegisterCallbacks(settings, effect);
  }
  // GLUT calls reshape before a window's first display, so the projection is in place when the
  // first frame is drawn.
  glutMainLoop();
  return 0;
}

// Needs a current context. It only switches features on and never turns one off, so whatever a
// preset does not mention keeps GL's initial value or what the start-up work left.
void ApplyGlState(const ShellSettings& settings) {
  glClearColor(0, 0, 0, 0);
  // 1.0 is the farthest depth, so after a depth clear the first fragment at a pixel passes the
  // GL_LEQUAL test.
  glClearDepth(1.0);
  switch (settings.preset) {
    case GlPreset::AdditiveSprites:
      // Lets fragments of equal depth through, so sprites overlapping in one plane add up; GL's
      // initial GL_LESS would reject the later ones once the first had written its depth.
      glDepthFunc(GL_LEQUAL);
      glEnable(GL_DEPTH_TEST);
      // Adds source times alpha to what is there: red 1 at alpha 0.6 over 0.2 gives 0.8, and sums
      // above 1 saturate.
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glEnable(GL_BLEND);
      // Drops fragments with alpha of 0.5 or less before they reach the depth buffer or the blend,
      // so a fading sprite vanishes at 0.5 instead of dimming to nothing.
      glAlphaFunc(GL_GREATER, 0.5);
      glEnable(GL_ALPHA_TEST);
      glShadeModel(GL_SMOOTH);
      break;
    // Like AdditiveSprites but without the alpha test, so faint fragments still add their light.
    case GlPreset::Additive:
      glDepthFunc(GL_LEQUAL);
      glEnable(GL_DEPTH_TEST);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glEnable(GL_BLEND);
      break;
    // Enables neither depth test nor blending: what is drawn later covers what came before, and
    // alpha has no effect.
    case GlPreset::Plain:
      break;
    case GlPreset::AdditiveLines:
      glHint(GL_POINT_SMOOTH_HINT, GL_DONT_CARE);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glEnable(GL_BLEND);
      // Smoothing puts edge coverage into alpha, so it softens lines only because blending is
      // enabled too.
      glEnable(GL_LINE_SMOOTH);
      break;
    case GlPreset::BlendedLines:
      glHint(GL_POINT_SMOOTH_HINT, GL_DONT_CARE);
      // Mixes instead of adding: 1 at alpha 0.25 over 0.5 gives 0.25 + 0.375 = 0.625. Unlike the
      // additive blend, the result depends on drawing order.
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glEnable(GL_BLEND);
      glEnable(GL_LINE_SMOOTH);
      break;
    case GlPreset::Blended:
      glHint(GL_POINT_SMOOTH_HINT, GL_DONT_CARE);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glEnable(GL_BLEND);
      break;
    case GlPreset::SmoothPoints:
      glEnable(GL_POINT_SMOOTH);
      break;
  }
  // False leaves the shade model alone; it does not select flat shading.
  if (settings.smooth_shading) glShadeModel(GL_SMOOTH);
  // The guard also keeps 0 away from glPointSize, which rejects it as an invalid value; GL's
  // initial size of 1 then stays.
  if (settings.point_size > 0) glPointSize(settings.point_size);
  if (settings.line_width > 0) glLineWidth(settings.line_width);
}

void ApplyProjection(const ShellSettings& settings, int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  // gluPerspective multiplies the current matrix, so without this reset each resize would stack
  // another perspective on the last.
  glLoadIdentity();
  // A window can be shrunk to no height; the aspect ratio then takes a height of 1.
  const int aspect_height = height == 0 ? 1 : height;
  // The casts keep the fraction: 500 by 300 gives 1.67, where integer division would give 1. The
  // field of view is vertical, so a wider window shows more at the sides.
  gluPerspective(settings.field_of_view, double(width) / double(aspect_height),
                 settings.near_plane, settings.far_plane);
  switch (settings.pattern) {
    case StartupPattern::Release:
      // Selects the matrix without loading it, so a resize leaves its contents as they were.
      glMatrixMode(GL_MODELVIEW);
      break;
    case StartupPattern::NoClear:
      // Draw of these programs pushes and pops around its frame, so each frame starts here.
      glMatrixMode(GL_MODELVIEW);
      // Without this, the shift below would add up, reaching -40 after a second resize.
      glLoadIdentity();
      // With the 90 degree field of view of these rows, the plane z = 0 now shows y from -20 to
      // 20, since the half-height at distance 20 is 20 * tan(45°).
      glTranslatef(0, 0, -20);
      break;
    // A scene's Draw must select modelview before its glLoadIdentity, or it would wipe out the
    // perspective just set.
    case StartupPattern::Scene:
      // Left in projection mode: Draw selects the modelview matrix itself.
      break;
  }
}

void EndFrame() {
  glutSwapBuffers();
  // Only marks the window as needing a redraw and returns; the main loop calls Draw later, so
  // frames do not nest. Without it the picture would stop until the window system asked for a
  // repaint.
  glutPostRedisplay();
}
