// The saver platform's command line: a screensaver hack's options, read and removed by glutInit.
#include <charconv>

#include "glut_core/glut_core.h"
#include "saver.h"

namespace saver {

namespace {

// X resource ids use the low 29 bits.
constexpr unsigned long kLargestXid = 0x1fffffff;

// "-name" and "--name" both give "name"; anything else gives nothing.
std::optional<std::string_view> OptionName(std::string_view argument) {
  if (argument.size() < 2 || argument[0] != '-') return std::nullopt;
  argument.remove_prefix(argument[1] == '-' ? 2 : 1);
  return argument;
}

}  // namespace

std::optional<unsigned long> ParseWindowId(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned long id = 0;
  const char* end = text.data() + text.size();
  const auto [stop, status] = std::from_chars(text.data(), end, id, base);
  if (text.empty() || status != std::errc() || stop != end || id > kLargestXid) return std::nullopt;
  return id;
}

std::string Usage(const std::string& program) {
  return "usage: " + program + " -window-id ID | -root [-delay MICROSECONDS] [-fps] [-display NAME]";
}

ParseResult ParseOptions(int* argc, char** argv) {
  ParseResult result;
  Options& options = result.options;
  for (int n = 1; n < *argc; ++n) {
    const std::string_view argument = argv[n];
    const std::optional<std::string_view> name = OptionName(argument);
    const bool has_value = n + 1 < *argc;
    if (name == "window-id") {
      if (!has_value) {
        result.error = std::string(argument) + " needs a window id";
        return result;
      }
      options.window_id = ParseWindowId(argv[++n]);
      if (!options.window_id) {
        result.error = "malformed window id '" + std::string(argv[n]) + "' (decimal, or hexadecimal after 0x)";
        return result;
      }
    } else if (name == "root") {
      options.root = true;
    } else if (name == "delay") {
      if (!has_value) {
        result.error = std::string(argument) + " needs a time in microseconds";
        return result;
      }
      // A delay as hacks are given one: decimal microseconds, 0 up to the longest.
      const std::optional<long> delay = glut_core::ParseWhole(std::string_view(argv[++n]), 0L, kLongestDelayMicroseconds);
      if (!delay) {
        result.error = "malformed delay '" + std::string(argv[n]) + "' (microseconds, 0 to " +
                       std::to_string(kLongestDelayMicroseconds) + ")";
        return result;
      }
      options.delay_microseconds = *delay;
    } else if (name == "fps") {
      options.show_frame_rate = true;
    } else if (name == "install" || name == "mono") {
      // The host's choices of colormap and colours: a GL hack draws in the window's own visual.
    } else if (name == "visual") {
      if (!has_value) {
        result.error = std::string(argument) + " needs a visual";
        return result;
      }
      ++n;  // the window the host gives already has the visual it chose
    } else if (name == "display") {
      if (!has_value) {
        result.error = std::string(argument) + " needs a display name";
        return result;
      }
      options.display = argv[++n];
    } else if (name == "help" || name == "h") {
      options.help = true;
    } else if (name) {
      result.error = "unknown option '" + std::string(argument) + "'";
      return result;
    } else {
      result.error = "unexpected argument '" + std::string(argument) + "'";
      return result;
    }
  }
  // Every argument was the platform's: the program is left its name alone.
  if (*argc > 1) {
    *argc = 1;
    argv[1] = nullptr;
  }
  return result;
}

}  // namespace saver
