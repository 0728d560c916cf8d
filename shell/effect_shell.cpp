#include "effect_shell.h"

#include <GL/glut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kWithDepth = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;
constexpr unsigned kNoDepth = GLUT_RGB | GLUT_DOUBLE;
constexpr auto kRelease = StartupPattern::Release;
constexpr auto kNoClear = StartupPattern::NoClear;
constexpr auto kScene = StartupPattern::Scene;
constexpr auto kBoth = FrameClear::ColourAndDepth;

}  // namespace

const ShellSettings kShellSettings[] = {
    {"effet_r1", "Effet (release 1)", 300, 300, 100, 100, kWithDepth, kRelease, 45, 0.01, 100,
     GlPreset::AdditiveSprites, false, 0, 0, kBoth, "a turning burst of growing squares"},
    {"effet_r2", "Effet (release 2)", 300, 300, 100, 100, kWithDepth, kRelease, 45, 0.01, 100,
     GlPreset::AdditiveSprites, false, 0, 0, kBoth, "the turning burst, fading ten times slower"},
    {"effet_r3", "Effet (release 3)", 300, 300, 100, 100, kWithDepth, kRelease, 45, 0.01, 100,
     GlPreset::AdditiveSprites, false, 0, 0, kBoth, "a tumbling funnel of lifted squares"},
    {"effet_r4", "Effet (release 4)", 300, 300, 100, 100, kWithDepth, kRelease, 45, 0.01, 100,
     GlPreset::AdditiveSprites, false, 3, 0, kBoth, "a burst of points"},
    {"effet_r5", "Effet (release 5)", 300, 300, 100, 100, kWithDepth, kRelease, 45, 0.01, 100,
     GlPreset::AdditiveSprites, false, 0, 0, kBoth, "a shaking burst of points of many sizes"},
    {"effet_r6", "Effet (release 6)", 300, 300, 100, 100, kWithDepth, kRelease, 120, 0.01, 100,
     GlPreset::AdditiveSprites, false, 3, 0, kBoth, "a two-tone radial spray of points"},
    {"effet_r7", "Effet (release 7)", 300, 300, 100, 100, kWithDepth, kRelease, 120, 0.01, 100,
     GlPreset::AdditiveSprites, false, 3, 0, kBoth, "a radial spray of long fading lines"},
    {"effet_r8", "Effet (release 8)", 300, 300, 100, 100, kWithDepth, kRelease, 120, 1, 100,
     GlPreset::AdditiveSprites, false, 0, 0, kBoth, "radial streaks in flickering colours"},
    {"effet_r9", "Effet (release 9)", 300, 300, 100, 100, kWithDepth, kRelease, 120, 0.01, 200,
     GlPreset::AdditiveSprites, false, 3, 0, kBoth, "turning streaks rising towards the eye"},
    {"effet_r10", "Effet (release 10)", 300, 300, 100, 100, kWithDepth, kRelease, 120, 0.01, 200,
     GlPreset::AdditiveSprites, false, 3, 0, kBoth, "a fast-spinning burst of streaks"},
    {"effet_r11", "Effet (release 11)", 300, 300, 100, 100, kWithDepth, kRelease, 120, 0.01, 200,
     GlPreset::AdditiveSprites, false, 3, 0, kBoth, "spinning quads strung between particles"},
    {"effet_r12", "Effet (release 12)", 300, 300, 100, 100, kWithDepth, kRelease, 45, 0.01, 100,
     GlPreset::Additive, false, 3, 0, kBoth, "a pulsing saddle ring of quads"},
    {"effet_r13", "Effet (release 13)", 300, 300, 100, 100, kWithDepth, kRelease, 120, 0.01, 200,
     GlPreset::Additive, false, 0, 0, kBoth, "spinning triangle slivers"},
    {"effet_r14", "Effet (release 14)", 300, 300, 100, 100, kWithDepth, kRelease, 45, 0.01, 100,
     GlPreset::Plain, false, 3, 0, kBoth, "wind-blown sparks"},
    {"effet_r15", "Effet (release 15)", 300, 300, 100, 100, kWithDepth, kRelease, 45, 0.01, 100,
     GlPreset::AdditiveLines, false, 0, 3, kBoth, "a wind-blown loop of lines"},
    {"effet_r16", "Effet (release 16)", 300, 300, 100, 100, kWithDepth, kRelease, 45, 0.01, 100,
     GlPreset::Plain, false, 0, 3, kBoth, "a falling burst of sparks"},
    {"effet_nc1", "Effet No Clear (release 1)", 300, 300, 100, 100, kNoDepth, kNoClear, 90, 1, 100,
     GlPreset::Blended, false, 0, 0, FrameClear::Nothing, "a curve traced dot by dot"},
    {"effet_nc2", "Effet No Clear (release 2)", 300, 300, 100, 100, kNoDepth, kNoClear, 90, 1, 100,
     GlPreset::BlendedLines, true, 0, 0, FrameClear::Nothing, "a fan of rays from the curve to the centre"},
    {"effet_nc3", "Effet No Clear (release 3)", 300, 300, 100, 100, kNoDepth, kNoClear, 90, 1, 100,
     GlPreset::BlendedLines, true, 0, 0, FrameClear::Nothing, "a band of strokes along the curve"},
    {"effet_nc4", "Effet No Clear (release 4)", 300, 300, 100, 100, kNoDepth, kNoClear, 90, 1, 100,
     GlPreset::BlendedLines, true, 0, 5, kBoth, "a comet segment running round the curve"},
    {"pointeur", "Pointeur", 500, 500, 50, 50, kWithDepth, kScene, 90, 1, 100,
     GlPreset::SmoothPoints, false, 0, 0, kBoth, "a string figure of sparkling rainbow dots"},
    {"disco", "Disco", 500, 500, 50, 50, kWithDepth, kScene, 90, 1, 100,
     GlPreset::BlendedLines, false, 0, 0, kBoth, "the string figure in rainbow dashes"},
    {"ovni", "OVNI", 500, 500, 50, 50, kWithDepth, kScene, 90, 1, 100,
     GlPreset::BlendedLines, false, 0, 0, kBoth, "two string stars shaped like a flying saucer"},
    {"exotic", "Exotic", 500, 500, 50, 50, kWithDepth, kScene, 90, 1, 100,
     GlPreset::Plain, false, 0, 0, kBoth, "a mosaic of quads in aqua and lime"},
};

const std::size_t kShellSettingsCount = sizeof kShellSettings / sizeof kShellSettings[0];

const ShellSettings& ShellSettingsFor(const char* program) {
  for (const ShellSettings& row : kShellSettings) {
    if (std::strcmp(row.program, program) == 0) return row;
  }
  std::fprintf(stderr, "effets: no settings for program '%s'\n", program);
  std::abort();
}

namespace {

void OpenWindow(const ShellSettings& settings, int* argc, char** argv) {
  glutInit(argc, argv);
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
    effect.init_gl();
    RegisterCallbacks(settings, effect);
  }
  glutMainLoop();
  return 0;
}

void ApplyGlState(const ShellSettings& settings) {
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  switch (settings.preset) {
    case GlPreset::AdditiveSprites:
      glDepthFunc(GL_LEQUAL);
      glEnable(GL_DEPTH_TEST);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glEnable(GL_BLEND);
      glAlphaFunc(GL_GREATER, 0.5);
      glEnable(GL_ALPHA_TEST);
      glShadeModel(GL_SMOOTH);
      break;
    case GlPreset::Additive:
      glDepthFunc(GL_LEQUAL);
      glEnable(GL_DEPTH_TEST);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glEnable(GL_BLEND);
      break;
    case GlPreset::Plain:
      break;
    case GlPreset::AdditiveLines:
      glHint(GL_POINT_SMOOTH_HINT, GL_DONT_CARE);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glEnable(GL_BLEND);
      glEnable(GL_LINE_SMOOTH);
      break;
    case GlPreset::BlendedLines:
      glHint(GL_POINT_SMOOTH_HINT, GL_DONT_CARE);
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
  if (settings.smooth_shading) glShadeModel(GL_SMOOTH);
  if (settings.point_size > 0) glPointSize(settings.point_size);
  if (settings.line_width > 0) glLineWidth(settings.line_width);
}

void ApplyProjection(const ShellSettings& settings, int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // A window can be shrunk to no height; the aspect ratio then takes a height of 1.
  const int aspect_height = height == 0 ? 1 : height;
  gluPerspective(settings.field_of_view, double(width) / double(aspect_height),
                 settings.near_plane, settings.far_plane);
  switch (settings.pattern) {
    case StartupPattern::Release:
      glMatrixMode(GL_MODELVIEW);
      break;
    case StartupPattern::NoClear:
      // Draw of these programs pushes and pops around its frame, so each frame starts here.
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glTranslatef(0, 0, -20);
      break;
    case StartupPattern::Scene:
      // Left in projection mode: Draw selects the modelview matrix itself.
      break;
  }
}

void EndFrame() {
  glutSwapBuffers();
  glutPostRedisplay();
}
