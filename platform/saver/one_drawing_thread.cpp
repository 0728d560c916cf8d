// Linked into the saver forms whose frames change the rasterizer state at every primitive
// (CMakeLists.txt names them): Mesa's software renderer, llvmpipe, draws them in the program's
// own thread.
//
// With drawing threads, llvmpipe sorts each run of primitives into a "scene" of up to 36 MB that
// its threads draw while the next is filled; when every scene is still being drawn it makes
// another (up to 64), and a scene keeps its memory until it is next used. At each change of the
// rasterizer state it stores the fragment state again, 64 KB, so a frame that changes it at
// every dot fills a scene every 550 dots, and each time the drawing threads fall behind the
// process keeps another 36 MB for good: pointeur's saver held 600 MB after an hour. Drawn in the
// calling thread, a scene is finished as it is handed over and one scene serves the whole run.
// Each tile is drawn by the same code either way, so the pictures are the same bytes. Effects
// that fill large areas keep the threads: one thread would halve their frame rate.
#include <cstdlib>

namespace {

// Before main, so before the first GLX call starts the renderer, which reads it once. A setting
// the user made stays.
[[maybe_unused]] const bool kOneDrawingThread = setenv("LP_NUM_THREADS", "0", /*overwrite=*/0) == 0;

}  // namespace
