// The picture that the no-clear effects build up, kept by the program itself.
//
// What a buffer swap leaves in the back buffer is the platform's choice: a copying swap keeps
// the last frame there, an exchanging swap leaves the frame before it. So that every point
// drawn so far stays visible either way, Draw lets the kept picture be laid down before it
// draws and reads the finished frame back just before it swaps:
//
//   RestorePicture();  ... the effect's own drawing ...  KeepPicture();  EndFrame();
//
// The picture is laid down only when the back buffer may not hold the last frame: when the
// platform says it holds an older one (BackBufferAge() 2 or more), or cannot say (0) and a probe
// finds it does not. The probe reads back a few pixels that the last frame changed and that are
// not black, and compares them with the kept copy: a buffer that holds the frame before, a black
// buffer or one never drawn differs from it there. Whenever there is no such pixel to probe
// with (nothing changed yet, the picture restarted), the picture is laid down.
//
// The read-back runs every frame whatever the platform says, so that the picture is whole again
// in the first frame after the swap starts to exchange (a compositor starting, another driver).
// It goes through a band of rows small enough to stay in the processor's cache, so that finding
// what the frame changed costs no second pass over the picture.
//
// Only OpenGL 1.1 is used, and every piece of GL state these calls change is put back, so the
// effect's own calls see the state its InitGL and Reshape set.
#pragma once

// The most pixels the kept picture holds: a 3840 × 2160 window, or any other shape of that
// area. A larger window keeps its lowest rows that fit; the rows above them are left to the
// platform's swap.
constexpr long kKeptPictureMaxPixels = 3840L * 2160L;

// The most bytes one read-back call fetches: whole rows of the picture, as many as fit (at
// least one).
constexpr long kKeptPictureBandBytes = 1024L * 1024L;

// The most pixels the probe reads back at the start of a frame.
constexpr int kKeptPictureProbePixels = 4;

// Lays the kept picture into the buffer the frame draws into, unless that buffer holds the last
// frame already. When the viewport's size is not the kept picture's (the first frame, or after
// a resize), the picture restarts black at the new size and is laid down, so what a fresh or
// resized buffer holds never shows.
void RestorePicture();

// Reads the finished frame back from the buffer it was drawn into (never the front buffer),
// to be laid down again when needed, and notes the pixels this frame changed for the probe.
void KeepPicture();
