// The picture that the no-clear effects build up, kept by the program itself.
//
// What a buffer swap leaves in the back buffer is the platform's choice: a copying swap keeps
// the last frame there, an exchanging swap leaves the frame before it. So that every point
// drawn so far stays visible either way, Draw lets the kept picture be laid down before it
// draws, notes where it draws, and lets the picture be taken up again just before it swaps:
//
//   RestorePicture();  ... the effect's own drawing, each vertex sent by SendAndNoteVertex ...
//   KeepPicture();  EndFrame();
//
// Laying down. The picture is laid down only where the back buffer may not hold the last frame.
// When the platform says the buffer holds an older frame (BackBufferAge() 2 or more), only the
// boxes the frames since then drew in are laid down; when it cannot say (0) and a probe finds the
// buffer is not the last frame, or when the boxes are not known, the whole picture is. The probe
// reads back a few pixels that the last frame changed and that are not black, and compares them
// with the kept copy: a buffer that holds the frame before, a black buffer or one never drawn
// differs from it there. Whenever there is no such pixel to probe with (nothing changed yet, the
// picture restarted), the picture is laid down.
//
// Taking up. Only the box around the frame's noted vertices, widened by the point size and line
// width, is read back: the frame's drawing can have changed nothing outside it. So the kept copy
// is whole after every frame at the cost of a few rows, and the first frame after the swap starts
// to exchange (a compositor starting, another driver) is laid down whole from it. A frame that
// notes no vertex is read back whole. The box holds only if every vertex the frame sent was
// noted, under the matrices the frame began with, no point or line was larger than the point
// size or line width in force when the frame began or ended, and the frame cleared nothing, as
// a no-clear effect does.
//
// Pixels go through a band of rows small enough to stay in the processor's cache, so that
// finding what the frame changed costs no second pass over the picture.
//
// Only OpenGL 1.1 is used, and every piece of GL state these calls change is put back, so the
// effect's own calls see the state its InitGL and Reshape set.
#pragma once

// The picture is held in a block the size of the viewport, taken from the heap when the
// viewport's size changes. Where memory is short it is held in a block of at most this many
// pixels (a 3840 × 2160 window, or any other shape of that area), or else in the block it had:
// the window keeps its lowest rows that fit, and the rows above them are left to the platform's
// swap.
constexpr long kKeptPictureMaxPixels = 3840L * 2160L;

// The most bytes one read-back or lay-down call moves: whole rows of the box, as many as fit
// (at least one).
constexpr long kKeptPictureBandBytes = 1024L * 1024L;

// The most pixels the probe reads back at the start of a frame.
constexpr int kKeptPictureProbePixels = 4;

// How many frames' boxes are remembered: a back buffer up to one more frame old than this is
// brought up to date box by box, an older one by laying the whole picture down.
constexpr int kKeptPictureBoxHistory = 4;

// Pixels added on every side of the noted vertices: beyond half the point size or line width,
// the fringe that smoothing and the rasterisation rules may light.
constexpr int kKeptPictureFringe = 2;

// Lays the kept picture into the buffer the frame draws into, wherever that buffer may not
// hold the last frame, and takes the matrices the frame begins with. When the viewport's size is
// not the kept picture's (the first frame, or after a resize), the picture restarts black at the
// new size, in a block of that size, and is laid down whole, so what a fresh or resized buffer
// holds never shows. Before anything else, the first call sets the C library's heap up for
// picture-sized blocks (TuneHeapForPictures in kept_picture.cpp).
void RestorePicture();

// glVertex3f(x, y, z), then NoteVertex(x, y, z): the one call a no-clear effect sends its
// vertices with, so that what it draws and what the kept picture reads back cannot differ.
void SendAndNoteVertex(float x, float y, float z);

// Notes that the frame sent a vertex at (x, y, z), under the matrices it began with, without
// sending one.
void NoteVertex(float x, float y, float z);

// Reads back, from the buffer the frame was drawn into (never the front buffer), the box the
// frame drew in, to be laid down again when needed; notes the pixels this frame changed for the
// probe.
void KeepPicture();
