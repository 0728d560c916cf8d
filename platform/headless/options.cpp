// The headless platform's command line: GLUT-style options, read and removed by glutInit.
#include <string_view>

#include "headless.h"

namespace headless {

namespace {

using glut_core::ParseWhole;

constexpr int kLargestSide = 8192;

std::optional<SwapMode> ParseSwapMode(std::string_view text) {
  if (text == "copy") return SwapMode::Copy;
  if (text == "exchange") return SwapMode::Exchange;
  return std::nullopt;
}

// "F:VALUE": a frame from 1 and what happens at it, as `parse` reads it ("F:WxH", "F:copy").
template <typename Change, typename Parse>
std::optional<Change> ParseAtFrame(std::string_view text, Parse parse) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto frame = ParseWhole(text.substr(0, colon), 1, 1 << 30);
  const auto value = parse(text.substr(colon + 1));
  if (!frame || !value) return std::nullopt;
  return Change{*frame, *value};
}

// The platform's own options, each followed by a value.
constexpr std::string_view kValueOptions[] = {
    "-frames", "-ms-per-frame", "-first-ms", "-size", "-geometry", "-swap", "-png-every", "-out", "-resize-at",
    "-swap-at",
};

bool TakesValue(std::string_view name) {
  for (const auto option : kValueOptions) {
    if (name == option) return true;
  }
  return false;
}

}  // namespace

std::optional<bool> GlutOptionTakesValue(std::string_view name) {
  struct Option {
    std::string_view name;
    bool takes_value;
  };
  constexpr Option kOptions[] = {
      {"-display", true}, {"-geometry", true}, {"-iconic", false}, {"-direct", false},
      {"-indirect", false}, {"-sync", false}, {"-gldebug", false},
  };
  for (const Option& option : kOptions) {
    if (name == option.name) return option.takes_value;
  }
  return std::nullopt;
}

std::optional<Size> ParseSize(std::string_view text, int largest_side) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = ParseWhole(text.substr(0, x), 1, largest_side);
  const auto height = ParseWhole(text.substr(x + 1), 1, largest_side);
  if (!width || !height) return std::nullopt;
  return Size{*width, *height};
}

std::optional<Size> ParseGeometrySize(std::string_view text, int largest_side) {
  return ParseSize(text.substr(0, text.find_first_of("+-")), largest_side);
}

ParseResult ParseOptions(int* argc, char** argv) {
  ParseResult result;
  Options& options = result.options;
  std::vector<char*> kept;
  if (*argc > 0) kept.push_back(argv[0]);

  for (int n = 1; n < *argc; ++n) {
    const std::string_view name = argv[n];
    if (name.empty() || name[0] != '-') {
      kept.push_back(argv[n]);  // not an option: left for the program, as GLUT does
      continue;
    }
    auto fail = [&](const std::string& why) {
      result.error = why;
      return result;
    };

    // GLUT's own options mean nothing without a window system, but -geometry's size.
    if (name != "-geometry") {
      if (const std::optional<bool> takes_value = GlutOptionTakesValue(name)) {
        if (*takes_value && ++n >= *argc) return fail("option '" + std::string(name) + "' needs a value");
        continue;
      }
    }

    if (name == "-help" || name == "--help" || name == "-h") {
      result.help = true;
      return result;
    }
    if (name == "-no-png") {
      options.write_png = false;
      continue;
    }
    if (name == "-no-buffer-age") {
      options.tells_buffer_age = false;
      continue;
    }

    if (!TakesValue(name)) return fail("unknown option '" + std::string(name) + "'");
    if (n + 1 >= *argc) return fail("option '" + std::string(name) + "' needs a value");
    const std::string_view value = argv[n + 1];
    auto bad_value = [&] {
      return fail("bad value '" + std::string(value) + "' for option '" + std::string(name) + "'");
    };

    if (name == "-frames") {
      const auto frames = ParseWhole(value, 1, 1 << 24);
      if (!frames) return bad_value();
      options.frames = *frames;
    } else if (name == "-ms-per-frame") {
      const auto step = ParseWhole(value, 0, 1 << 20);
      if (!step) return bad_value();
      options.ms_per_frame = *step;
    } else if (name == "-first-ms") {
      const auto first = ParseWhole(value, 0, 1 << 30);
      if (!first) return bad_value();
      options.first_ms = *first;
    } else if (name == "-size" || name == "-geometry") {
      const auto size = name == "-geometry" ? ParseGeometrySize(value, kLargestSide)
                                            : ParseSize(value, kLargestSide);
      if (!size) return bad_value();
      options.size = *size;
    } else if (name == "-swap") {
      const auto swap = ParseSwapMode(value);
      if (!swap) return bad_value();
      options.swap = *swap;
    } else if (name == "-swap-at") {
      const auto change = ParseAtFrame<SwapChange>(value, ParseSwapMode);
      if (!change) return bad_value();
      options.swap_changes.push_back(*change);
    } else if (name == "-png-every") {
      const auto every = ParseWhole(value, 1, 1 << 24);
      if (!every) return bad_value();
      options.png_every = *every;
    } else if (name == "-out") {
      if (value.empty()) return bad_value();
      options.out_dir = std::string(value);
    } else if (name == "-resize-at") {
      const auto resize = ParseAtFrame<Resize>(value, [](std::string_view size) { return ParseSize(size, kLargestSide); });
      if (!resize) return bad_value();
      options.resizes.push_back(*resize);
    }
    ++n;
  }

  for (std::size_t n = 0; n < kept.size(); ++n) argv[n] = kept[n];
  if (*argc > static_cast<int>(kept.size())) argv[kept.size()] = nullptr;
  *argc = static_cast<int>(kept.size());
  return result;
}

std::string Usage(const std::string& program) {
  return "usage: " + program + " [OPTION...]\n"
         "Draws the effect off screen with Mesa and writes its frames as PNG files.\n"
         "  -frames N             frames to draw (default 60)\n"
         "  -ms-per-frame MS      the clock's step per frame (default 16)\n"
         "  -first-ms MS          the clock's reading during the first frame (default: one step)\n"
         "  -size WxH             the window's size instead of the program's (-geometry WxH too)\n"
         "  -swap copy|exchange   what a buffer swap leaves in the back buffer (default exchange)\n"
         "  -swap-at F:copy|exchange  from frame F on, swaps copy or exchange; repeatable\n"
         "  -no-buffer-age        the back buffer's age is not told, as under Xvfb\n"
         "  -png-every K          write frames K, 2K, 3K ... (default: the last frame only)\n"
         "  -no-png               write no frames\n"
         "  -out DIR              where the frames go, as DIR/frame-00001.png ... (default .)\n"
         "  -resize-at F:WxH      resize the window just before frame F; repeatable\n"
         "  -help                 print this and exit\n"
         "GLUT's -display, -iconic, -direct, -indirect, -sync and -gldebug are accepted and ignored.\n";
}

}  // namespace headless
