// What the back buffer holds when a frame starts: a question that a program's support code asks
// the window system. Each platform answers it in its own way (GLX, its own swap, a script), so
// the programs' own calls never change with the platform.
#pragma once

// How old the back buffer's contents are, counted as GLX_EXT_buffer_age counts them: 1 when it
// holds the frame drawn last, 2 when it holds the frame before that, and so on; 0 when the
// platform cannot say, and the contents must be taken as undefined.
int BackBufferAge();
