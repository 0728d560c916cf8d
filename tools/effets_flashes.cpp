// Counts the flashes in a headless program's frames (DIR/frame-00001.png, frame-00002.png ...,
// all of them, in order) against WCAG 2.3.1; see flash_analysis.h for the rules. For
// ./effets flashes, which renders the frames and writes the table.
//
// usage: effets_flashes --field WxH [--ms-per-frame MS] DIR   (MS: 16 unless given, at least 4)
//
// Prints one tab-separated line: the frames read, their size (WxH), the most general flashes in
// a second over more than a quarter of the field and the frame where a second first reached
// them (0: never), the same for red flashes, and "passes" or "fails".
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "flash_analysis.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

std::optional<Picture> ReadPng(const std::filesystem::path& path) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&reader, path.c_str())) return std::nullopt;
  reader.format = PNG_FORMAT_RGB;
  Picture picture{static_cast<int>(reader.width), static_cast<int>(reader.height), {}};
  picture.rgb.resize(PNG_IMAGE_SIZE(reader));
  if (!png_image_finish_read(&reader, nullptr, picture.rgb.data(), 0, nullptr)) return std::nullopt;
  return picture;
}

std::filesystem::path FramePath(const std::filesystem::path& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05d.png", frame);
  return dir / name;
}

[[noreturn]] void Usage(const char* problem) {
  std::fprintf(stderr, "effets_flashes: %s\nusage: effets_flashes --field WxH [--ms-per-frame MS] DIR\n", problem);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<flashes::Field> field;
  double ms_per_frame = 16;
  std::filesystem::path dir;
  for (int n = 1; n < argc; ++n) {
    const std::string option = argv[n];
    if (option == "--field" && n + 1 < argc) {
      flashes::Field size;
      char end = 0;
      if (std::sscanf(argv[++n], "%dx%d%c", &size.width, &size.height, &end) != 2 || size.width <= 0 || size.height <= 0) {
        Usage("--field takes WxH");
      }
      field = size;
    } else if (option == "--ms-per-frame" && n + 1 < argc) {
      char* end = nullptr;
      ms_per_frame = std::strtod(argv[++n], &end);
      if (*end != '\0' || !(ms_per_frame >= 4)) Usage("--ms-per-frame takes a number of milliseconds of at least 4");
    } else if (option.rfind("-", 0) != 0 && dir.empty()) {
      dir = option;
    } else {
      Usage(("unexpected '" + option + "'").c_str());
    }
  }
  if (!field || dir.empty()) Usage("a field and a folder are needed");

  std::optional<flashes::FlashCounter> counter;
  int width = 0, height = 0;
  for (int frame = 1;; ++frame) {
    const std::filesystem::path path = FramePath(dir, frame);
    if (!std::filesystem::exists(path)) break;
    const std::optional<Picture> picture = ReadPng(path);
    if (!picture) {
      std::fprintf(stderr, "effets_flashes: cannot read %s\n", path.c_str());
      return 1;
    }
    if (!counter) {
      width = picture->width, height = picture->height;
      counter.emplace(width, height, *field, flashes::FramesPerSecondSpan(ms_per_frame));
    } else if (picture->width != width || picture->height != height) {
      std::fprintf(stderr, "effets_flashes: %s is not %dx%d like the first frame\n", path.c_str(), width, height);
      return 1;
    }
    counter->AddFrame(picture->rgb.data());
  }
  if (!counter) {
    std::fprintf(stderr, "effets_flashes: no frame-00001.png in %s\n", dir.c_str());
    return 1;
  }
  const flashes::Result& result = counter->result();
  std::printf("%d\t%dx%d\t%d\t%d\t%d\t%d\t%s\n", result.frames, width, height, result.general.flashes, result.general.at_frame,
              result.red.flashes, result.red.at_frame, result.Passes() ? "passes" : "fails");
  return 0;
}
