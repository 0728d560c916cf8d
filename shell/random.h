// The programs' random generator: the example generator of the C standard, 15-bit results.
// It is never seeded by the programs, so every run repeats the same sequence.
#pragma once

// One draw, uniform in 0..32767.
int Rand();

// Restarts the sequence from the given state (1 is the state at load).
void SeedRand(unsigned seed);
