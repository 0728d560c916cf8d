// The picture that the no-clear effects build up, kept by the program itself.
//
// What a buffer swap leaves in the back buffer is the platform's choice: a copying swap keeps
// the last frame there, an exchanging swap leaves the frame before it. So that every point
// drawn so far stays visible either way, Draw lays the kept picture down before it draws and
// reads the finished frame back just before it swaps:
//
//   RestorePicture();  ... the effect's own drawing ...  KeepPicture();  EndFrame();
//
// Only OpenGL 1.1 is used, and every piece of GL state these calls change is put back, so the
// effect's own calls see the state its InitGL and Reshape set.
#pragma once

// The most pixels the kept picture holds: a 3840 × 2160 window, or any other shape of that
// area. A larger window keeps its lowest rows that fit; the rows above them are left to the
// platform's swap.
constexpr long kKeptPictureMaxPixels = 3840L * 2160L;

// Lays the kept picture into the buffer the frame draws into. When the viewport's size is not
// the kept picture's (the first frame, or after a resize), the picture restarts black at the
// new size, so what a fresh or resized buffer holds never shows.
void RestorePicture();

// Reads the finished frame back from the buffer it was drawn into (never the front buffer),
// to be laid down again at the start of the next frame.
void KeepPicture();
