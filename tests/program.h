// The program under test: its main, renamed by the build, and its GLUT callbacks.
#pragma once

// The program's name, as its test binary was built for it.
extern const char* const kProgramUnderTest;

int effet_main(int argc, char** argv);
void Draw();
void Reshape(int width, int height);
void InitGL();
