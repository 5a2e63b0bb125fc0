#pragma once

// Hands the memory that the program has freed back to the system, where the C library would keep
// it for its next allocations: the start reads and drops far more than the window keeps.
void returnFreedMemory();
