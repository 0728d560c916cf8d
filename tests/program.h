// The program under test: its main, renamed by the build, and its GLUT callbacks.
#pragma once

int effet_main(int argc, char** argv);
void Draw();
void Reshape(int width, int height);
void InitGL();
