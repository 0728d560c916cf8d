// Counts the heap allocations of the whole test process, so that a test can show that a
// program's frames allocate nothing.
#pragma once

// Whether allocations are counted in this build (not under AddressSanitizer, which owns the
// allocator there).
bool AllocationsCounted();

// Allocations made so far by anything in the process.
long AllocationsSoFar();
