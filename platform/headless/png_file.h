// Writing an RGBA frame as an 8-bit RGB PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace headless {

// pixels: width * height RGBA bytes, bottom row first as OpenGL keeps them; the PNG has the top row
// first and no alpha (the window is RGB). On failure returns a one-line reason, the system's own
// where there is one ("No space left on device"), and leaves no file.
std::string WriteRgbPng(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height);

// The same picture written to a new file beside path and renamed into place: whatever had that
// name (an older frame, a link, a FIFO) is replaced, never written through or waited on. On
// failure the new file is removed and whatever had the name is left as it was.
std::string ReplaceWithRgbPng(const std::string& path, const std::vector<std::uint8_t>& pixels, int width,
                              int height);

// Whether files can be written in folder, tried with a small file that is removed at once; on
// failure returns the system's reason, so that a run can stop before it renders anything.
std::string CheckFolderTakesFiles(const std::string& folder);

}  // namespace headless
